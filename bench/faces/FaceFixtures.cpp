#include "bench/faces/FaceFixtures.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <variant>

#include "platform/graphics/ImageCodec.h"
#include "services/assets/AssetsHandler.h"

namespace dobrelant::faces::bench {

std::filesystem::path buildBundle() { return std::filesystem::path(DOBRELANT_BUILD_DIR) / "resources"; }

std::shared_ptr<MtcnnFaceDetector> makeDetector() {
  vision::FaceDetectorOptions options;
  options.performanceMode = vision::FaceDetectorOptions::PerformanceMode::accurate;
  options.minFaceSize = 0.05;
  return MtcnnFaceDetector::make(options, buildBundle() / "face_detector");
}

std::unique_ptr<tflite::Interpreter> openAssetModel(const std::string& assetName) {
  setenv("DOBRELANT_RESOURCES", buildBundle().c_str(), 0);
  auto loaded = services::AssetsHandler::loadAsset(assetName);
  auto* bytes = std::get_if<std::vector<std::uint8_t>>(&loaded);
  if (!bytes) return nullptr;
  std::vector<std::byte> model(bytes->size());
  std::memcpy(model.data(), bytes->data(), bytes->size());
  std::string error;
  auto interpreter = tflite::Interpreter::fromBuffer(std::move(model), &error);
  if (interpreter && !interpreter->allocateTensors(&error)) interpreter.reset();
  return interpreter;
}

graphics::Image loadPhoto(const std::string& fileName) {
  auto image = graphics::loadImageFile(kDlibFaces / fileName);
  if (!image) throw std::runtime_error("cannot read " + (kDlibFaces / fileName).string());
  return *image;
}

}  // namespace dobrelant::faces::bench
