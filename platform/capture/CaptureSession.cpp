#include "platform/capture/CaptureSession.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/capture/PhotoOutput.h"
#include "platform/capture/ReleaseElsewhere.h"
#include "platform/foundation/Console.h"

namespace dobrelant::capture {

std::shared_ptr<CaptureSession> CaptureSession::make() { return std::make_shared<CaptureSession>(); }

CaptureSession::~CaptureSession() {
  std::lock_guard guard(mutex_);
  running_ = false;
}

SessionPreset CaptureSession::sessionPreset() const {
  std::lock_guard guard(mutex_);
  return preset_;
}

void CaptureSession::setSessionPreset(SessionPreset preset) {
  std::lock_guard guard(mutex_);
  preset_ = preset;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureInput>& input) const {
  if (!input) return false;
  std::lock_guard guard(mutex_);
  if (std::find(inputs_.begin(), inputs_.end(), input) != inputs_.end()) return false;
  const auto* camera = dynamic_cast<CaptureDeviceInput*>(input.get());
  if (camera && camera->device() && camera->device()->refusesSessionInput()) return false;
  const bool isCamera = camera != nullptr;
  return !isCamera || std::none_of(inputs_.begin(), inputs_.end(), [](const auto& i) {
    return dynamic_cast<CaptureDeviceInput*>(i.get()) != nullptr;
  });
}

void CaptureSession::addInput(const std::shared_ptr<CaptureInput>& input) {
  if (!canAddInput(input)) {
    foundation::consoleLine("The capture session cannot add this input");
    return;
  }
  std::lock_guard guard(mutex_);
  inputs_.push_back(input);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureInput>& input) {
  std::lock_guard guard(mutex_);
  std::erase(inputs_, input);
}

std::vector<std::shared_ptr<CaptureInput>> CaptureSession::inputs() const {
  std::lock_guard guard(mutex_);
  return inputs_;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
  if (!output || output->session()) return false;
  std::lock_guard guard(mutex_);
  const auto& kind = typeid(*output);
  if (dynamic_cast<const PhotoOutput*>(output.get())) {
    for (const auto& input : inputs_) {
      const auto* camera = dynamic_cast<const CaptureDeviceInput*>(input.get());
      if (camera && camera->device() && camera->device()->refusesPhotoOutput()) return false;
    }
  }
  return std::none_of(outputs_.begin(), outputs_.end(), [&kind](const auto& o) { return typeid(*o) == kind; });
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
  if (!canAddOutput(output)) {
    foundation::consoleLine("The capture session cannot add this output");
    return;
  }
  output->session_ = weak_from_this();
  std::lock_guard guard(mutex_);
  outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
  std::lock_guard guard(mutex_);
  auto it = std::find(outputs_.begin(), outputs_.end(), output);
  if (it == outputs_.end()) return;
  (*it)->session_.reset();
  outputs_.erase(it);
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
  std::lock_guard guard(mutex_);
  return outputs_;
}

std::shared_ptr<CaptureDevice> CaptureSession::device() const {
  std::lock_guard guard(mutex_);
  for (const auto& input : inputs_) {
    if (auto* camera = dynamic_cast<CaptureDeviceInput*>(input.get())) return camera->device();
  }
  return nullptr;
}

std::optional<CaptureFrame> CaptureSession::latestFrame() const {
  std::lock_guard guard(mutex_);
  return latest_;
}

void CaptureSession::startRunning() {
  std::uint64_t generation;
  {
    std::lock_guard guard(mutex_);
    if (running_) return;
    running_ = true;
    generation = ++generation_;
  }
  scheduleTick(generation, std::chrono::milliseconds(0));
}

void CaptureSession::stopRunning() {
  std::vector<std::shared_ptr<CaptureOutput>> outputs;
  {
    std::unique_lock lock(mutex_);
    running_ = false;
    ++generation_;
    idle_.wait(lock, [this] { return !delivering_; });
    outputs = outputs_;
  }
  for (auto& output : outputs) output->finishWork();
}

bool CaptureSession::isRunning() const {
  std::lock_guard guard(mutex_);
  return running_;
}

void CaptureSession::scheduleTick(std::uint64_t generation, std::chrono::milliseconds delay) {
  std::weak_ptr<CaptureSession> weakSelf = weak_from_this();
  auto task = [weakSelf, generation] {
    if (auto self = weakSelf.lock()) {
      self->tick(generation);
      releaseElsewhere(std::move(self));  // the session owns this queue
    }
  };
  if (delay.count() == 0) queue_->async(std::move(task));
  else queue_->asyncAfter(delay, std::move(task));
}

// One frame: taken and handed on while `delivering_` tells stopRunning to wait; the outputs only
// queue work, so this never waits for a delegate.
void CaptureSession::tick(std::uint64_t generation) {
  std::shared_ptr<CaptureDevice> camera = device();
  std::vector<std::shared_ptr<CaptureOutput>> targets;
  {
    std::lock_guard guard(mutex_);
    if (!running_ || generation != generation_) return;
    delivering_ = true;
    targets = outputs_;
  }
  std::optional<CaptureFrame> frame;
  if (camera) {
    if (auto pixels = camera->captureFrame()) {
      CaptureFrame f;
      f.pixels = std::make_shared<const graphics::Bitmap>(std::move(*pixels));
      f.connection = {camera->position(), camera->sensorOrientation(), camera->uniqueID()};
      frame = std::move(f);
    }
  }
  double rate = camera ? camera->frameRate() : 30;
  if (!(rate > 0)) rate = 30;
  {
    std::lock_guard guard(mutex_);
    if (frame) {
      frame->time = static_cast<double>(frameCount_++) / rate;
      latest_ = frame;
    }
  }
  if (frame) {
    for (auto& output : targets) output->receive(*frame);
  }
  {
    std::lock_guard guard(mutex_);
    delivering_ = false;
  }
  idle_.notify_all();
  scheduleTick(generation, std::chrono::milliseconds(std::max<long long>(1, std::llround(1000 / rate))));
}

}  // namespace dobrelant::capture
