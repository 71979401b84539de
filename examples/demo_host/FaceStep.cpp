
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
  bool succeeded = false;
  void onCompleted(const std::string& response) override { text = response, succeeded = true; }
  void onFailed(const std::string& error) override { text = "failed: " + error, succeeded = false; }
  // The answer, or a failure (reported) when it failed or never came.
  std::string wait(DemoReport& report, const std::string& what) {
    text.reset();
    succeeded = false;
    dobrelant::dispatch::MainLoop::pumpUntil([this] { return text.has_value(); }, std::chrono::minutes(2));
    if (!text) text = "no answer";
    if (!succeeded) report.fail("faces", what + ": " + *text);
    return *text;
  }
};

}  // namespace

void detectAndMatchFaces(DemoReport& report) {
  std::printf("\n== Faces\n");
  const auto photo = dobrelant::graphics::loadImageFile(kPhoto);
  if (!photo) return report.fail("faces", "cannot read " + kPhoto.string() + " (install libdlib19.1)");
  std::optional<FaceHelperException> error;
  const auto faces = HumanFaceHelper::initWithMainBundle("", nullptr, &error);
  if (!faces) return report.fail("faces", error->GetDesription());
  auto answer = std::make_shared<Answer>();
  faces->DetectHumanFaces(*photo, answer);
  std::printf("faces in %s: %s\n", kPhoto.filename().c_str(), answer->wait(report, "detection").c_str());
  faces->MatchHumanFaces(1, 0, 1, 1, answer);
  std::printf("faces 0 and 1 of document 1: %s\n", answer->wait(report, "matching").c_str());
}

}  // namespace demo
