
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "services/faces/HumanFaceHelper.h"

namespace demo {
namespace {

using dobrelant::services::FaceHelperException;
using dobrelant::services::HumanFaceHelper;

const std::filesystem::path kPhoto = "/usr/share/doc/libdlib19.1/examples/faces/bald_guys.jpg";

// Keeps the last answer; the face service always answers on the main queue.
struct Answer : dobrelant::services::ResponseCallback {
  std::optional<std::string> text;
  void onCompleted(const std::string& response) override { text = response; }
  void onFailed(const std::string& error) override { text = "failed: " + error; }
  std::string wait() {
    text.reset();
    dobrelant::dispatch::MainLoop::pumpUntil([this] { return text.has_value(); }, std::chrono::minutes(2));
    return text.value_or("no answer");
  }
};

}  // namespace

bool detectAndMatchFaces() {
  const auto photo = dobrelant::graphics::loadImageFile(kPhoto);
  if (!photo) {
    std::fprintf(stderr, "faces: cannot read %s (install libdlib19.1)\n", kPhoto.c_str());
    return false;
  }
  std::optional<FaceHelperException> error;
  const auto faces = HumanFaceHelper::initWithMainBundle("", nullptr, &error);
  if (!faces) {
    std::fprintf(stderr, "faces: %s\n", error->GetDesription().c_str());
    return false;
  }
  auto answer = std::make_shared<Answer>();
  faces->DetectHumanFaces(*photo, answer);
  std::printf("faces in %s: %s\n", kPhoto.filename().c_str(), answer->wait().c_str());
  faces->MatchHumanFaces(1, 0, 1, 1, answer);
  std::printf("faces 0 and 1 of document 1: %s\n", answer->wait().c_str());
  return true;
}

}  // namespace demo
