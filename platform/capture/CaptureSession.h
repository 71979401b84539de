#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture/CaptureInput.h"
#include "platform/capture/CaptureOutput.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

enum class SessionPreset { high, photo, medium, low, hd1280x720, hd1920x1080 };

// Connects one camera input to its outputs and, while running, takes frames from the camera at
// its frame rate on the dispatch clock and hands them to every output.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make();
  ~CaptureSession();

  SessionPreset sessionPreset() const;
  void setSessionPreset(SessionPreset preset);

  // One camera input at a time; an input already added cannot be added again.
  bool canAddInput(const std::shared_ptr<CaptureInput>& input) const;
  // Adding what cannot be added leaves the session as it was (with a console line).
  void addInput(const std::shared_ptr<CaptureInput>& input);
  void removeInput(const std::shared_ptr<CaptureInput>& input);
  std::vector<std::shared_ptr<CaptureInput>> inputs() const;

  // At most one output of each kind.
  bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
  void addOutput(const std::shared_ptr<CaptureOutput>& output);
  void removeOutput(const std::shared_ptr<CaptureOutput>& output);
  std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

  // Starts taking frames; returns once running. Stopping returns once no further frame will be
  // handed to an output; it does not wait for delegates still busy with earlier frames.
  void startRunning();
  void stopRunning();
  bool isRunning() const;

  // The camera of the session's input, and the last frame it gave (for previews and photos).
  std::shared_ptr<CaptureDevice> device() const;
  std::optional<CaptureFrame> latestFrame() const;

  CaptureSession() = default;

 private:
  void scheduleTick(std::uint64_t generation, std::chrono::milliseconds delay);
  void tick(std::uint64_t generation);

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  SessionPreset preset_ = SessionPreset::high;
  std::vector<std::shared_ptr<CaptureInput>> inputs_;
  std::vector<std::shared_ptr<CaptureOutput>> outputs_;
  bool running_ = false;
  bool delivering_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t frameCount_ = 0;
  std::optional<CaptureFrame> latest_;
  std::shared_ptr<dispatch::Queue> queue_ = dispatch::Queue::makeSerial("capture session");
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
