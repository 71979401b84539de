#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/vision/FaceDetector.h"
#include "services/inference/tflite/Interpreter.h"

namespace dobrelant::faces {

// The crop turned so that the line from the left eye to the right eye is level; the crop itself
// when an eye is missing.
graphics::Image alignFaceByEyes(const graphics::Image& crop, const vision::DetectedFace& face);

// The embedding of a face image: the model's output widened to doubles. Nothing when the image
// cannot be resized or read; throws FaceHelperException INFERENCE_ERROR when the model run fails.
std::optional<std::vector<double>> extractEmbedding(tflite::Interpreter& model, const graphics::Image& face,
                                                    int inputSize);

// The five landmarks relative to the face frame (x as a fraction of its width, y of its height).
// Nothing unless all five are present and the frame has an area.
std::optional<std::vector<double>> computeLandmarkVector(const vision::DetectedFace& face);

struct GenderEstimate {
  std::string gender;  // "Male" or "Female"
  std::int64_t age = -1;
};

// The gender model's reading of a face image; nothing (with a console line) when it cannot be made.
std::optional<GenderEstimate> detectGender(tflite::Interpreter& model, const graphics::Image& face);

// Why a model cannot take what extractEmbedding (a `inputSize`-pixel square face) or detectGender
// feed it and give what they read back, or nothing when it can. Checked when the service starts, so
// a wrong model fails there instead of leaving every later face undescribed.
std::optional<std::string> embeddingModelMismatch(const tflite::Interpreter& model, int inputSize);
std::optional<std::string> genderModelMismatch(const tflite::Interpreter& model);

// "Male" when the second output is below the first, else "Female" (ties and NaN included).
std::string genderFromOutputs(float first, float second);

}  // namespace dobrelant::faces
