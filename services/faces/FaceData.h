#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::faces {

// One detected face, made once with all its values and never changed, so a record taken from the
// store can be read on any thread.
struct FaceData {
  std::int64_t faceIndex = 0;          // position in the detector's list
  graphics::Rect boundingBox;          // in the stored pixel grid of the input image
  graphics::Image faceBitmap;          // the aligned crop
  std::vector<double> faceEmbedding;   // as the model produced it
  std::vector<double> landmarkVector;  // ten values relative to the face frame
  std::string gender;                  // "Male" or "Female"
  std::int64_t age = -1;               // no age is estimated
};

}  // namespace dobrelant::faces
