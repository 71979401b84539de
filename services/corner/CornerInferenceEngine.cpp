#include "services/corner/CornerInferenceEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <variant>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ExitHold.h"
#include "platform/foundation/HeldConsoleLines.h"
#include "services/assets/AssetsHandler.h"
#include "services/corner/CornerHeatmaps.h"
#include "services/corner/CornerInput.h"

namespace dobrelant::services {
namespace {

using graphics::Point;

// Loads queued or running, on all engines.
std::atomic<int> backgroundLoads{0};

void reportFailure(const std::shared_ptr<CornerEngineCallback>& callback, foundation::PlatformError error) {
  if (!callback) return;
  dispatch::Queue::main().async([callback, error = std::move(error)] { callback->onEngineFailed(error); });
}

// Nothing only when the value has no tensor bytes at all; a tensor of no elements gives no floats,
// which the size check then reports like any other wrong count.
std::optional<std::vector<float>> readFloats(const ORTValue& value) {
  auto bytes = value.tensorData();
  if (!bytes) return std::nullopt;
  std::vector<float> floats(bytes->size() / sizeof(float));
  std::memcpy(floats.data(), bytes->data(), floats.size() * sizeof(float));
  return floats;
}

// How many different points the given indices name.
std::size_t distinctPointCount(const std::array<std::size_t, 4>& indices, const std::vector<Point>& points) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || points[indices[j]] == points[indices[i]];
    if (!seen) ++count;
  }
  return count;
}

// The four points clockwise on screen around their centre, starting with the one lying most
// nearly up and left of it. The sort by x + y and y - x gives one point two roles when a page
// is turned near 45 degrees (most of all under perspective) and drops a real corner; this order
// keeps all four.
std::vector<Point> clockwiseFromTopLeft(std::vector<Point> points) {
  Point centre{0, 0};
  for (const auto& point : points) centre = {centre.x + point.x / 4, centre.y + point.y / 4};
  auto angle = [&](const Point& point) { return std::atan2(point.y - centre.y, point.x - centre.x); };
  std::sort(points.begin(), points.end(), [&](const Point& a, const Point& b) { return angle(a) < angle(b); });
  constexpr double upLeft = -0.75 * std::numbers::pi;
  auto offUpLeft = [&](const Point& point) {
    return std::abs(std::remainder(angle(point) - upLeft, 2 * std::numbers::pi));
  };
  const auto first = std::min_element(points.begin(), points.end(), [&](const Point& a, const Point& b) {
    return offUpLeft(a) < offUpLeft(b);
  });
  std::rotate(points.begin(), first, points.end());
  return points;
}

}  // namespace

CornerInferenceEngine& CornerInferenceEngine::shared() {
  // Never destroyed: a load may still be storing its session when the process ends, and a session
  // released by an exit-time destructor would call into a runtime that may be torn down already.
  static auto* const engine = new CornerInferenceEngine;
  return *engine;
}

void CornerInferenceEngine::loadModelInBackground(std::shared_ptr<CornerEngineCallback> callback) {
  // The end of the process waits for the load from now, on whichever thread it runs, as a load
  // still queued when the process ends would start under it. Refused once the process is ending
  // (an exit handler has waited, or this thread's end has begun): the load would run under the
  // teardown, and no one is left to hear its outcome.
  auto held = std::make_shared<foundation::ExitHold>();
  if (!*held) return;
  // The thread that opens a camera screen (the one that returns from main) waits before any exit
  // handler runs; any other thread's exit waits before the handlers registered until now (the
  // runtime's own come later, and the runtime places the wait before them itself).
  foundation::ExitHold::waitWhenThisThreadEnds();
  static std::once_flag firstLoad;
  std::call_once(firstLoad, foundation::ExitHold::waitBeforeEarlierExitHandlers);
  ++backgroundLoads;
  dispatch::Queue::global(dispatch::QoS::userInitiated)
      .async([this, callback = std::move(callback), held = std::move(held)]() mutable {
        {
          // The load's console lines reach the host's sink only once the exit no longer waits for
          // it, and not at all once the process has begun to end: a sink that ends the process or
          // takes a lock of the exiting thread can neither hang the exit nor end it twice.
          const foundation::HeldConsoleLines lines;
          loadModel(std::move(callback));
          held.reset();
        }
        --backgroundLoads;
      });
}

int CornerInferenceEngine::loadsInFlight() { return backgroundLoads; }

void CornerInferenceEngine::loadModel(std::shared_ptr<CornerEngineCallback> callback) {
  auto asset = AssetsHandler::loadAsset(modelAssetName);
  if (auto* error = std::get_if<foundation::PlatformError>(&asset)) {
    reportFailure(callback, std::move(*error));
    return;
  }
  foundation::PlatformError error;
  std::shared_ptr<const ORTWrapper> wrapper =
      ORTWrapper::initWithModelData(std::get<std::vector<std::uint8_t>>(asset), &error);
  {
    std::lock_guard lock(mutex_);
    session_ = wrapper;
    inputName_ = wrapper ? wrapper->firstInputName() : std::string();
  }
  if (!wrapper) {
    reportFailure(callback, std::move(error));
    return;
  }
  if (callback) dispatch::Queue::main().async([callback, this] { callback->onEngineReady(*this); });
}

std::vector<Point> CornerInferenceEngine::detectCorners(const graphics::Image& image) const {
  // The end of the process waits for the whole detection, not only for its calls into the runtime:
  // the libraries it runs on (the runtime, OpenCV, Cairo) tear their state down in exit handlers.
  // Its lines reach the host once the hold has gone (declared first, so they go last). Once the
  // process is ending, no detection starts.
  const foundation::HeldConsoleLines lines;
  const foundation::ExitHold held;
  if (!held) return fallbackCorners(&image);
  const auto tensor = cornerInputTensor(image);
  if (!tensor) return fallbackCorners(&image);
  const std::array<std::int64_t, 4> shape{1, 3, inputSize, inputSize};
  auto input = ORTValue::initWithTensorData(
      {reinterpret_cast<const std::uint8_t*>(tensor->data()), tensor->size() * sizeof(float)}, 1, shape);
  if (!input) return fallbackCorners(&image);

  std::shared_ptr<const ORTWrapper> session;
  std::string name;
  {
    std::lock_guard lock(mutex_);
    session = session_;
    name = inputName_;
  }
  if (!session) return fallbackCorners(&image);

  auto outputs = session->runWithInput(*input, name);
  input->releaseTensorMemory();
  if (!outputs || outputs->empty()) return fallbackCorners(&image);
  const auto heatmaps = readFloats(outputs->begin()->second);
  if (!heatmaps) return fallbackCorners(&image);

  auto peaks = heatmapPeaks(*heatmaps, image.size());
  if (!peaks) {
    foundation::consoleLine("Unexpected output shape or count: " + std::to_string(heatmaps->size()));
    return fallbackCorners(&image);
  }
  return orderCorners(std::move(*peaks));
}

std::vector<Point> CornerInferenceEngine::orderCorners(std::vector<Point> points) {
  if (points.size() != 4) return points;
  std::size_t topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  auto sum = [&](std::size_t i) { return points[i].x + points[i].y; };
  auto difference = [&](std::size_t i) { return points[i].y - points[i].x; };
  for (std::size_t i = 1; i < 4; ++i) {
    if (sum(i) < sum(topLeft)) topLeft = i;
    if (sum(i) > sum(bottomRight)) bottomRight = i;
    if (difference(i) < difference(topRight)) topRight = i;
    if (difference(i) > difference(bottomLeft)) bottomLeft = i;
  }
  const std::array roles{topLeft, topRight, bottomRight, bottomLeft};
  if (distinctPointCount(roles, points) < distinctPointCount({0, 1, 2, 3}, points)) return clockwiseFromTopLeft(points);
  return {points[topLeft], points[topRight], points[bottomRight], points[bottomLeft]};
}

std::vector<Point> CornerInferenceEngine::fallbackCorners(const graphics::Image* image) {
  const graphics::Size size = image != nullptr ? image->size() : graphics::Size{256, 256};
  return {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
}

bool CornerInferenceEngine::hasSession() const {
  std::lock_guard lock(mutex_);
  return session_ != nullptr;
}

std::string CornerInferenceEngine::inputName() const {
  std::lock_guard lock(mutex_);
  return inputName_;
}

}  // namespace dobrelant::services
