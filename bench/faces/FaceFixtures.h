#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "services/faces/MtcnnFaceDetector.h"
#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::faces::bench {

// dlib's example photos, installed with Debian's libdlib19.1 package.
inline const std::filesystem::path kDlibFaces = "/usr/share/doc/libdlib19.1/examples/faces";

// The build's resource bundle, where the face model assets are made.
std::filesystem::path buildBundle();

// The detector as the face service sets it up, on the build's bundle.
std::shared_ptr<MtcnnFaceDetector> makeDetector();

// An interpreter on a model asset of the build's bundle (decrypted in memory); null on failure.
std::unique_ptr<tflite::Interpreter> openAssetModel(const std::string& assetName);

graphics::Image loadPhoto(const std::string& fileName);

}  // namespace dobrelant::faces::bench
