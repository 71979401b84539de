#include "services/faces/FaceDescription.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/foundation/Console.h"
#include "services/core/FaceHelperException.h"
#include "services/faces/FaceImageOps.h"
#include "services/faces/ModelTensors.h"

namespace dobrelant::faces {
namespace {

constexpr int kGenderInputSize = 128;

std::optional<std::vector<float>> readFloatOutput(const tflite::Interpreter& model, std::string* error) {
  const tflite::TensorInfo info = model.output(0);
  std::vector<float> values(elementCount(info));
  if (!model.copyFromOutput(0, std::as_writable_bytes(std::span(values)), error)) return std::nullopt;
  return values;
}

// The face goes in as one RGB square of `side` pixels, and at least `outputValues` floats come out.
std::optional<std::string> modelMismatch(const tflite::Interpreter& model, int side, std::size_t outputValues) {
  if (model.inputCount() < 1 || model.outputCount() < 1) return "the model needs an input and an output";
  const tflite::TensorInfo input = model.input(0);
  const std::vector<int> expected{1, side, side, 3};
  if (input.type != tflite::ElementType::Float32 || input.shape != expected) {
    return "input 0 takes " + shapeText(input.shape) + ", not a float face of " + shapeText(expected);
  }
  const std::size_t values = elementCount(model.output(0));
  if (values < outputValues) {
    return "output 0 holds " + std::to_string(values) + " values, fewer than " + std::to_string(outputValues);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> embeddingModelMismatch(const tflite::Interpreter& model, int inputSize) {
  return modelMismatch(model, inputSize, 1);
}

std::optional<std::string> genderModelMismatch(const tflite::Interpreter& model) {
  return modelMismatch(model, kGenderInputSize, 2);
}

graphics::Image alignFaceByEyes(const graphics::Image& crop, const vision::DetectedFace& face) {
  if (!face.leftEye || !face.rightEye) return crop;
  const double theta = std::atan2(face.rightEye->y - face.leftEye->y, face.rightEye->x - face.leftEye->x) *
                       180.0 / std::numbers::pi;
  return rotateImageByDegrees(crop, -theta);
}

std::optional<std::vector<double>> extractEmbedding(tflite::Interpreter& model, const graphics::Image& face,
                                                    int inputSize) {
  const auto resized = resizeImageExact(face, inputSize, inputSize);
  if (!resized) return std::nullopt;
  const auto pixels = embeddingPixels(*resized);
  if (!pixels) return std::nullopt;
  std::span<const std::byte> input;
  if (model.input(0).type == tflite::ElementType::Float32) input = std::as_bytes(std::span(*pixels));
  std::string error;
  std::optional<std::vector<float>> output;
  if (model.copyToInput(0, input, &error) && model.invoke(&error)) output = readFloatOutput(model, &error);
  if (!output) {
    const std::string message = "Failed to run inference: " + error;
    foundation::consoleLine(message);
    throw services::FaceHelperException(services::FaceHelperException::INFERENCE_ERROR, message);
  }
  return std::vector<double>(output->begin(), output->end());
}

std::optional<std::vector<double>> computeLandmarkVector(const vision::DetectedFace& face) {
  const auto& frame = face.frame;
  if (!face.leftEye || !face.rightEye || !face.noseBase || !face.leftMouth || !face.rightMouth) return std::nullopt;
  if (!(frame.width() > 0) || !(frame.height() > 0)) return std::nullopt;
  std::vector<double> vector;
  vector.reserve(10);
  for (const auto& point : {*face.leftEye, *face.rightEye, *face.noseBase, *face.leftMouth, *face.rightMouth}) {
    vector.push_back((point.x - frame.minX()) / frame.width());
    vector.push_back((point.y - frame.minY()) / frame.height());
  }
  return vector;
}

std::string genderFromOutputs(float first, float second) { return second < first ? "Male" : "Female"; }

std::optional<GenderEstimate> detectGender(tflite::Interpreter& model, const graphics::Image& face) {
  const auto resized = resizeImageExact(face, kGenderInputSize, kGenderInputSize);
  const auto pixels = resized ? genderPixels(*resized) : std::nullopt;
  if (!pixels) {
    foundation::consoleLine("Failed to process image");
    return std::nullopt;
  }
  std::string error;
  std::optional<std::vector<float>> output;
  if (model.copyToInput(0, *pixels, &error) && model.invoke(&error)) output = readFloatOutput(model, &error);
  if (!output) {
    foundation::consoleLine("Error during inference: " + error);
    return std::nullopt;
  }
  if (output->size() < 2) {
    foundation::consoleLine("Unexpected model output shape");
    return std::nullopt;
  }
  return GenderEstimate{genderFromOutputs((*output)[0], (*output)[1]), -1};
}

}  // namespace dobrelant::faces
