#include "services/faces/MtcnnFaceDetector.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Folders.h"
#include "services/faces/MtcnnBoxes.h"
#include "services/faces/ModelTensors.h"

namespace dobrelant::faces {
namespace {

// Thresholds of the three stages and their overlap limits; the networks were trained for these.
constexpr float kProposalThreshold = 0.6f;
constexpr float kRefineThreshold = 0.7f;
constexpr float kOutputThreshold = 0.7f;
constexpr float kProposalScaleOverlap = 0.5f;
constexpr float kProposalOverlap = 0.7f;
constexpr float kRefineOverlap = 0.7f;
constexpr float kOutputOverlap = 0.7f;
constexpr int kCellSize = 12;
constexpr int kCellStride = 2;
constexpr int kRefineInput = 24;
constexpr int kOutputInput = 48;
constexpr double kSmallestCellFace = 12;

// The stage networks are tens of kilobytes to under two megabytes; a larger file is not one of them
// and is refused before it is read.
constexpr std::size_t kMaxNetworkBytes = std::size_t{16} << 20;

const char* const kErrorDomain = "MtcnnFaceDetector";

// The networks take images transposed (width first), RGB scaled to about [-1, 1].
std::vector<float> transposedInput(const cv::Mat& bgr) {
  std::vector<float> input(static_cast<std::size_t>(bgr.rows) * bgr.cols * 3);
  float* out = input.data();
  for (int x = 0; x < bgr.cols; ++x) {
    for (int y = 0; y < bgr.rows; ++y) {
      const cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
      *out++ = (p[2] - 127.5f) / 128.0f;
      *out++ = (p[1] - 127.5f) / 128.0f;
      *out++ = (p[0] - 127.5f) / 128.0f;
    }
  }
  return input;
}

// The box cut out of the image and scaled to side x side pixels; the part outside the image is
// black. Empty when the box does not meet the image.
cv::Mat cropSquare(const cv::Mat& image, const MtcnnBox& box, int side) {
  const int x1 = static_cast<int>(std::floor(box.x1)), y1 = static_cast<int>(std::floor(box.y1));
  const int x2 = static_cast<int>(std::ceil(box.x2)), y2 = static_cast<int>(std::ceil(box.y2));
  const int ix1 = std::max(x1, 0), iy1 = std::max(y1, 0);
  const int ix2 = std::min(x2, image.cols), iy2 = std::min(y2, image.rows);
  if (ix2 <= ix1 || iy2 <= iy1 || x2 <= x1 || y2 <= y1) return {};
  const double sx = static_cast<double>(side) / (x2 - x1), sy = static_cast<double>(side) / (y2 - y1);
  const int dx1 = std::clamp(static_cast<int>(std::lround((ix1 - x1) * sx)), 0, side);
  const int dy1 = std::clamp(static_cast<int>(std::lround((iy1 - y1) * sy)), 0, side);
  const int dx2 = std::clamp(static_cast<int>(std::lround((ix2 - x1) * sx)), 0, side);
  const int dy2 = std::clamp(static_cast<int>(std::lround((iy2 - y1) * sy)), 0, side);
  if (dx2 <= dx1 || dy2 <= dy1) return {};
  cv::Mat out(side, side, image.type(), cv::Scalar::all(0));
  cv::Mat part;
  cv::resize(image(cv::Rect(ix1, iy1, ix2 - ix1, iy2 - iy1)), part, cv::Size(dx2 - dx1, dy2 - dy1), 0, 0,
             cv::INTER_AREA);
  part.copyTo(out(cv::Rect(dx1, dy1, dx2 - dx1, dy2 - dy1)));
  return out;
}

// Runs make(i) for i in [0, count) on the cores OpenCV has. Area resizing is most of a detection's
// work, and OpenCV spreads a single resize over cores only when its output is large, which pyramid
// levels and box crops are not.
template <typename Make>
void makeInParallel(std::size_t count, Make make) {
  cv::parallel_for_(cv::Range(0, static_cast<int>(count)), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) make(static_cast<std::size_t>(i));
  });
}

// The image shrunk to each pyramid scale with area averaging; a level too small for one cell is empty.
std::vector<cv::Mat> pyramidLevels(const cv::Mat& image, const std::vector<double>& scales) {
  std::vector<cv::Mat> levels(scales.size());
  makeInParallel(scales.size(), [&](std::size_t i) {
    const int w = static_cast<int>(std::ceil(image.cols * scales[i]));
    const int h = static_cast<int>(std::ceil(image.rows * scales[i]));
    if (w >= kCellSize && h >= kCellSize) cv::resize(image, levels[i], cv::Size(w, h), 0, 0, cv::INTER_AREA);
  });
  return levels;
}

// What the cascade reads of every place a stage judges, output by output: the score pair, the
// four regressions and, from the output stage, the ten landmark values.
constexpr std::size_t kValuesPerPlace[] = {2, 4, 10};
constexpr int kProposalOutputs = 2, kRefineOutputs = 2, kOutputOutputs = 3;

// The places a stage judges: each cell of the proposal stage's [1, columns, rows] map, or the one
// box that the later stages are given.
enum class Places { cellMap, oneBox };

// "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// Why a stage network's outputs, as planned for its current input, are not what the cascade reads:
// every output holds its values for the same places, one place's values along its last dimension.
// A network whose outputs are the other way round or of another shape (its input's, say) runs as
// well as a sound one, but its values would be misread or read past their end.
std::optional<std::string> outputsMismatch(const tflite::Interpreter& net, int outputs, Places judged) {
  std::vector<int> places = net.output(0).shape;
  if (!places.empty()) places.pop_back();
  bool fit = judged == Places::cellMap ? places.size() == 3 && places[0] == 1
                                       : std::all_of(places.begin(), places.end(), [](int d) { return d == 1; });
  std::vector<std::string> numbers, shapes;
  for (int i = 0; i < outputs; ++i) {
    std::vector<int> expected = places;
    expected.push_back(static_cast<int>(kValuesPerPlace[i]));
    const std::vector<int> shape = net.output(i).shape;
    fit = fit && shape == expected;
    numbers.push_back(std::to_string(i));
    shapes.push_back(shapeText(shape));
  }
  if (fit) return std::nullopt;
  std::string wanted = "a map of score pairs and one of four regressions";
  if (judged == Places::oneBox) {
    wanted = outputs == kOutputOutputs ? "a score pair, four regressions and ten landmark values of one box"
                                       : "a score pair and four regressions of one box";
  }
  return "outputs " + listed(numbers) + " are " + listed(shapes) + ", not " + wanted;
}

// Why a stage network cannot be fed and read as the cascade does: a float image of three channels
// (side x side for the stages that judge box crops, any size for the proposal stage, side 0) and
// the outputs above. The proposal network is planned here for an input of one cell, so that its
// maps can be checked.
std::optional<std::string> networkMismatch(tflite::Interpreter& net, int side, int outputs) {
  if (net.inputCount() < 1 || net.outputCount() < outputs) {
    return "the network needs an input and " + std::to_string(outputs) + " outputs";
  }
  const tflite::TensorInfo input = net.input(0);
  const bool fits = input.shape.size() == 4 && input.shape[3] == 3 &&
                    (side == 0 || input.shape == std::vector<int>{1, side, side, 3});
  if (input.type != tflite::ElementType::Float32 || !fits) {
    return "input 0 takes " + shapeText(input.shape) + ", not a float image of three channels";
  }
  if (side == 0) {
    std::string why;
    if (!net.resizeInput(0, {1, kCellSize, kCellSize, 3}, &why) || !net.allocateTensors(&why)) return why;
    return outputsMismatch(net, outputs, Places::cellMap);
  }
  return outputsMismatch(net, outputs, Places::oneBox);
}

}  // namespace

// One interpreter per stage, used by one detection at a time (the detector's queue, or a caller of
// detectNow that holds the lock).
struct MtcnnFaceDetector::Networks {
  std::mutex lock;
  std::unique_ptr<tflite::Interpreter> proposal, refine, output;

  static bool run(tflite::Interpreter& net, const std::vector<float>& input, std::vector<std::vector<float>>& outputs,
                  std::string* error) {
    if (!net.copyToInput(0, std::as_bytes(std::span(input)), error) || !net.invoke(error)) return false;
    outputs.resize(static_cast<std::size_t>(net.outputCount()));
    for (int i = 0; i < net.outputCount(); ++i) {
      auto& values = outputs[static_cast<std::size_t>(i)];
      values.resize(elementCount(net.output(i)));
      if (!net.copyFromOutput(i, std::as_writable_bytes(std::span(values)), error)) return false;
    }
    return true;
  }

  // Proposes boxes from one pyramid level, the image shrunk by `scale`.
  bool propose(const cv::Mat& scaled, double scale, std::vector<MtcnnBox>& found, std::string* error) {
    if (scaled.empty()) return true;
    if (!proposal->resizeInput(0, {1, scaled.cols, scaled.rows, 3}, error) || !proposal->allocateTensors(error)) {
      return false;
    }
    std::vector<std::vector<float>> out;
    if (!run(*proposal, transposedInput(scaled), out, error)) return false;
    if (auto mismatch = outputsMismatch(*proposal, kProposalOutputs, Places::cellMap)) {
      *error = *mismatch;
      return false;
    }
    const auto shape = proposal->output(0).shape;  // [1, columns, rows, 2]
    const int columns = shape[1], rows = shape[2];
    std::vector<MtcnnBox> boxes;
    for (int i = 0; i < columns; ++i) {
      for (int j = 0; j < rows; ++j) {
        const std::size_t cell = static_cast<std::size_t>(i) * rows + j;
        const float score = out[0][cell * 2 + 1];
        if (score < kProposalThreshold) continue;
        MtcnnBox box;
        box.x1 = static_cast<float>(kCellStride * i / scale);
        box.y1 = static_cast<float>(kCellStride * j / scale);
        box.x2 = static_cast<float>((kCellStride * i + kCellSize) / scale);
        box.y2 = static_cast<float>((kCellStride * j + kCellSize) / scale);
        box.score = score;
        std::copy_n(&out[1][cell * 4], 4, box.regression.begin());
        boxes.push_back(box);
      }
    }
    auto kept = nonMaximumSuppression(std::move(boxes), kProposalScaleOverlap, OverlapMeasure::unionArea);
    found.insert(found.end(), kept.begin(), kept.end());
    return true;
  }

  // Runs a square-input stage on every box, keeping those it scores above the threshold with its
  // regression (and landmarks, from the output stage).
  static bool judge(tflite::Interpreter& net, const cv::Mat& image, int side, float threshold,
                    std::vector<MtcnnBox>& boxes, std::string* error) {
    std::vector<MtcnnBox> kept;
    std::vector<std::vector<float>> out;
    std::vector<cv::Mat> crops(boxes.size());
    makeInParallel(boxes.size(), [&](std::size_t i) { crops[i] = cropSquare(image, boxes[i], side); });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      MtcnnBox box = boxes[i];
      const cv::Mat& crop = crops[i];
      if (crop.empty()) continue;
      if (!run(net, transposedInput(crop), out, error)) return false;
      if (out.size() < 2 || out[0].size() < 2 || out[1].size() < 4) {
        *error = "unexpected network outputs";
        return false;
      }
      box.score = out[0][1];
      if (box.score < threshold) continue;
      std::copy_n(out[1].begin(), 4, box.regression.begin());
      if (out.size() >= 3 && out[2].size() >= 10) {
        for (int k = 0; k < 5; ++k) {
          box.landmarks[k] = box.x1 + out[2][k] * box.width();
          box.landmarks[k + 5] = box.y1 + out[2][k + 5] * box.height();
        }
      }
      kept.push_back(box);
    }
    boxes = std::move(kept);
    return true;
  }
};

std::shared_ptr<MtcnnFaceDetector> MtcnnFaceDetector::make(vision::FaceDetectorOptions options) {
  return make(options, foundation::resourceBundleDirectory() / "face_detector");
}

std::shared_ptr<MtcnnFaceDetector> MtcnnFaceDetector::make(vision::FaceDetectorOptions options,
                                                           std::filesystem::path modelFolder) {
  return std::shared_ptr<MtcnnFaceDetector>(new MtcnnFaceDetector(options, std::move(modelFolder)));
}

MtcnnFaceDetector::MtcnnFaceDetector(vision::FaceDetectorOptions options, std::filesystem::path modelFolder)
    : FaceDetector(options), modelFolder_(std::move(modelFolder)), networks_(std::make_unique<Networks>()) {}

MtcnnFaceDetector::~MtcnnFaceDetector() = default;

bool MtcnnFaceDetector::loadNetworks(foundation::PlatformError& error) {
  std::lock_guard guard(networks_->lock);
  return openNetworks(error);
}

bool MtcnnFaceDetector::openNetworks(foundation::PlatformError& error) {
  if (networks_->proposal && networks_->refine && networks_->output) return true;
  std::string why;
  // The proposal network is planned per pyramid level, so planning it at its stored size would only
  // cost time and memory; its input side is not fixed either.
  auto open = [&](const char* name, int side, int outputs) {
    std::unique_ptr<tflite::Interpreter> net;
    try {
      net = tflite::Interpreter::fromFile(modelFolder_ / name, &why, kMaxNetworkBytes);
      if (net && side != 0 && !net->allocateTensors(&why)) net.reset();
      if (net) {
        if (auto mismatch = networkMismatch(*net, side, outputs)) {
          why = *mismatch;
          net.reset();
        }
      }
    } catch (const std::bad_alloc&) {
      why = "not enough memory";
      net.reset();
    }
    if (!net) error = {kErrorDomain, 1, std::string("Face detector model ") + name + " cannot be loaded: " + why};
    return net;
  };
  auto proposal = open("pnet.tflite", 0, kProposalOutputs);
  if (!proposal) return false;
  auto refine = open("rnet.tflite", kRefineInput, kRefineOutputs);
  if (!refine) return false;
  auto output = open("onet.tflite", kOutputInput, kOutputOutputs);
  if (!output) return false;
  networks_->proposal = std::move(proposal);
  networks_->refine = std::move(refine);
  networks_->output = std::move(output);
  return true;
}

std::vector<vision::DetectedFace> MtcnnFaceDetector::detect(const graphics::Image& upright,
                                                            foundation::PlatformError& error) {
  return detectNow(upright, error);
}

std::vector<vision::DetectedFace> MtcnnFaceDetector::detectNow(const graphics::Image& upright,
                                                               foundation::PlatformError& error) {
  if (upright.empty()) {
    error = {kErrorDomain, 2, "The image has no pixels to look for faces in"};
    return {};
  }
  if (upright.orientation() != graphics::Orientation::up) {
    error = {kErrorDomain, 3, "The face detector needs an upright image"};
    return {};
  }
  std::lock_guard guard(networks_->lock);
  if (!openNetworks(error)) return {};

  const graphics::Bitmap& bitmap = *upright.bitmap();
  const cv::Mat bgra(bitmap.height, bitmap.width, CV_8UC4, const_cast<std::uint8_t*>(bitmap.pixels.data()),
                     static_cast<std::size_t>(bitmap.stride));
  // The networks read no alpha; three channels are a quarter less to resize.
  cv::Mat image;
  cv::cvtColor(bgra, image, cv::COLOR_BGRA2BGR);
  const double minFace =
      std::max(kSmallestCellFace, options().minFaceSize * std::min(bitmap.width, bitmap.height));

  std::string why;
  auto failed = [&] {
    error = {kErrorDomain, 4, "Face detection failed: " + why};
    return std::vector<vision::DetectedFace>{};
  };
  std::vector<MtcnnBox> boxes;
  const std::vector<double> scales = pyramidScales(bitmap.width, bitmap.height, minFace);
  const std::vector<cv::Mat> levels = pyramidLevels(image, scales);
  for (std::size_t i = 0; i < scales.size(); ++i) {
    if (!networks_->propose(levels[i], scales[i], boxes, &why)) return failed();
  }
  boxes = nonMaximumSuppression(std::move(boxes), kProposalOverlap, OverlapMeasure::unionArea);
  applyRegression(boxes);
  makeSquare(boxes);

  if (!Networks::judge(*networks_->refine, image, kRefineInput, kRefineThreshold, boxes, &why)) return failed();
  boxes = nonMaximumSuppression(std::move(boxes), kRefineOverlap, OverlapMeasure::unionArea);
  applyRegression(boxes);
  makeSquare(boxes);

  if (!Networks::judge(*networks_->output, image, kOutputInput, kOutputThreshold, boxes, &why)) return failed();
  applyRegression(boxes);
  boxes = nonMaximumSuppression(std::move(boxes), kOutputOverlap, OverlapMeasure::minimumArea);

  std::vector<vision::DetectedFace> faces;
  for (const MtcnnBox& box : boxes) {
    vision::DetectedFace face;
    face.frame = {{box.x1, box.y1}, {box.width(), box.height()}};
    std::optional<graphics::Point>* slots[5] = {&face.leftEye, &face.rightEye, &face.noseBase, &face.leftMouth,
                                                &face.rightMouth};
    for (int k = 0; k < 5; ++k) *slots[k] = graphics::Point{box.landmarks[k], box.landmarks[k + 5]};
    faces.push_back(face);
  }
  return faces;
}

}  // namespace dobrelant::faces
