#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::dispatch {

using Task = std::function<void()>;

// Quality-of-service classes of the global concurrent queues.
enum class QoS { background, utility, standard, userInitiated, userInteractive };

// A queue of tasks: serial (one at a time, in order) or concurrent (several at once, with barrier
// tasks that run alone). The main queue runs on the thread that runs the main loop (MainLoop.h).
class Queue : public std::enable_shared_from_this<Queue> {
 public:
  enum class Kind { main, serial, concurrent };

  static Queue& main();
  static Queue& global(QoS qos = QoS::standard);
  static std::shared_ptr<Queue> makeSerial(std::string label);
  static std::shared_ptr<Queue> makeConcurrent(std::string label);

  virtual ~Queue() = default;
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }

  void async(Task task);
  // Runs the task on the queue and waits for it. Called from a task of the same serial queue (or
  // from the main thread for the main queue) it runs in place instead of waiting forever.
  void sync(const Task& task);
  // On a concurrent queue: waits for the running tasks, runs alone, then lets the rest go on.
  // On a serial queue it is an ordinary task.
  void asyncBarrier(Task task);
  void syncBarrier(const Task& task);
  // Runs the task on this queue once the delay has passed on the dispatch clock (Clock.h).
  void asyncAfter(std::chrono::milliseconds delay, Task task);

  // True while the calling thread runs a task of this queue.
  bool isCurrent() const;

 protected:
  Queue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}
  virtual void enqueue(Task task, bool barrier) = 0;

 private:
  std::string label_;
  Kind kind_;
};

// True on the thread that runs the main loop.
bool isMainThread();

}  // namespace dobrelant::dispatch

DOBRELANT_PUBLIC_END
