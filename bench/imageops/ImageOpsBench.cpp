// The review screen's operations on a 12-megapixel photo, each beside the same OpenCV calls made
// directly on whole matrices: the difference is what the conversion between images and matrices
// costs, and what the operation saves by running the calls strip by strip where it does.
// Both sides get their results in fresh memory every iteration from the same allocator with the
// same advice (the platform's pixel memory), so neither gains from reused or luckier pages. Both
// deliver the same result, the four-byte image the screens show; each operation's last result is
// checked against the direct calls' and a pair that differs is reported as an error, not timed.
#include <cstring>
#include <optional>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "native/imageops/ImageOpsAI.h"
#include "native/imageops/MatConversion.h"

namespace {

using dobrelant::graphics::Bitmap;
using dobrelant::graphics::Image;
using dobrelant::graphics::Point;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Photo-like content: smooth shading with fine noise, so no operation meets a trivial image.
const cv::Mat& photo() {
  static const cv::Mat picture = [] {
    cv::Mat shading(kHeight / 8, kWidth / 8, CV_8UC4);
    cv::randu(shading, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::resize(shading, shading, {kWidth, kHeight}, 0, 0, cv::INTER_CUBIC);
    cv::Mat noise(kHeight, kWidth, CV_8UC4);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(12));
    cv::Mat result = shading + noise;
    result.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    return result;
  }();
  return picture;
}

// The photo in the order the operations see it (red first), for the direct calls.
const cv::Mat& photoRedFirst() {
  static const cv::Mat rgba = [] {
    cv::Mat m;
    cv::cvtColor(photo(), m, cv::COLOR_BGRA2RGBA);
    return m;
  }();
  return rgba;
}

const Image& photoImage() {
  static const Image image = [] {
    auto bitmap = std::make_shared<Bitmap>(kWidth, kHeight);
    std::memcpy(bitmap->pixels.data(), photo().data, bitmap->pixels.size());
    return Image(bitmap);
  }();
  return image;
}

// A matrix in fresh platform pixel memory, where the operations' bitmaps live: the direct side
// writes its results and intermediates into these, so its pages cost what ours do.
class FreshMat {
 public:
  FreshMat(int rows, int cols, int type)
      : buffer_(static_cast<std::size_t>(rows) * cols * CV_ELEM_SIZE(type)), mat_(rows, cols, type, buffer_.data()) {}
  FreshMat(const FreshMat&) = delete;
  FreshMat& operator=(const FreshMat&) = delete;
  cv::Mat& mat() { return mat_; }

 private:
  dobrelant::graphics::PixelBuffer buffer_;
  cv::Mat mat_;
};

// Built before the first measurement, so no benchmark pays for them.
const bool kFixturesReady = (photoImage(), photoRedFirst(), true);

const Point kCorners[] = {{310, 220}, {3720, 160}, {3850, 2890}, {140, 2760}};
// The same ordered corners and output size the operation derives from them.
const cv::Point2f kOrderedCorners[] = {{310, 220}, {3720, 160}, {140, 2760}, {3850, 2890}};
const cv::Size kCropSize(3410, 2545);
const cv::Size kPhotoSize(kWidth, kHeight);

cv::Mat enhancementTable() {
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) table.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(1.5 * v);
  return table;
}

// The direct calls, each writing the four-byte result the operation delivers into `result`. A
// one-channel result leaves the direct side short of the operation's work by the expansion and by
// three quarters of the memory written, so those results are expanded as the operation must.
void greyDirect(cv::Mat& result) {
  FreshMat grey(kHeight, kWidth, CV_8U);
  cv::cvtColor(photoRedFirst(), grey.mat(), cv::COLOR_BGR2GRAY);
  cv::cvtColor(grey.mat(), result, cv::COLOR_GRAY2BGRA);
}

void enhanceDirect(cv::Mat& result) {
  static const cv::Mat table = enhancementTable();
  cv::GaussianBlur(photoRedFirst(), result, {5, 5}, 0, 0);
  cv::LUT(result, table, result);
}

void blackAndWhiteDirect(cv::Mat& result) {
  FreshMat grey(kHeight, kWidth, CV_8U);
  FreshMat blurred(kHeight, kWidth, CV_8U);
  cv::cvtColor(photoRedFirst(), grey.mat(), cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey.mat(), blurred.mat(), {5, 5}, 0, 0);
  // The grey matrix is spent: the threshold reuses it rather than asking for more memory.
  cv::adaptiveThreshold(blurred.mat(), grey.mat(), 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11, 4.0);
  cv::cvtColor(grey.mat(), result, cv::COLOR_GRAY2BGRA);
}

void perspectiveCropDirect(cv::Mat& result) {
  const cv::Point2f to[] = {{0, 0},
                            {static_cast<float>(kCropSize.width), 0},
                            {0, static_cast<float>(kCropSize.height)},
                            {static_cast<float>(kCropSize.width), static_cast<float>(kCropSize.height)}};
  const cv::Mat transform = cv::getPerspectiveTransform(kOrderedCorners, to, cv::DECOMP_LU);
  cv::warpPerspective(photoRedFirst(), result, transform, kCropSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar::all(0));
}

using DirectCalls = void (*)(cv::Mat&);

void timeDirect(benchmark::State& state, DirectCalls direct, cv::Size size) {
  for (auto _ : state) {
    FreshMat result(size.height, size.width, CV_8UC4);
    const std::uint8_t* const memory = result.mat().data;
    direct(result.mat());
    benchmark::DoNotOptimize(result.mat().data);
    if (result.mat().data != memory) {
      state.SkipWithError("the direct calls wrote their result outside the fresh matrix");
      break;
    }
  }
}

// Times `operation` on the photo, then fails the benchmark when its last result (blue first) is not
// the direct calls' result (red first) with its colour channels swapped.
template <typename Operation>
void timeOperation(benchmark::State& state, Operation operation, DirectCalls direct, cv::Size size) {
  const dobrelant::native::ImageOpsAI ops;
  std::optional<Image> result;
  for (auto _ : state) {
    result = operation(ops, photoImage());
    benchmark::DoNotOptimize(result);
  }
  const cv::Mat ours = result ? dobrelant::native::pixelView(*result) : cv::Mat();
  cv::Mat expected(size, CV_8UC4);
  direct(expected);
  cv::cvtColor(expected, expected, cv::COLOR_RGBA2BGRA);
  if (ours.size() != size || cv::norm(ours, expected, cv::NORM_INF) != 0) {
    state.SkipWithError("the operation's result differs from the direct OpenCV calls' result");
  }
}

void Grey_ImageOpsAI(benchmark::State& state) {
  benchmark::DoNotOptimize(kFixturesReady);
  timeOperation(
      state, [](const auto& ops, const Image& photo) { return ops.ConverToGrayScale(photo); }, greyDirect,
      kPhotoSize);
}

void Grey_DirectOpenCV(benchmark::State& state) { timeDirect(state, greyDirect, kPhotoSize); }

void Enhance_ImageOpsAI(benchmark::State& state) {
  timeOperation(
      state, [](const auto& ops, const Image& photo) { return ops.EnhanceColor(photo); }, enhanceDirect, kPhotoSize);
}

void Enhance_DirectOpenCV(benchmark::State& state) { timeDirect(state, enhanceDirect, kPhotoSize); }

void BlackAndWhite_ImageOpsAI(benchmark::State& state) {
  timeOperation(
      state, [](const auto& ops, const Image& photo) { return ops.invertColors(photo); }, blackAndWhiteDirect,
      kPhotoSize);
}

void BlackAndWhite_DirectOpenCV(benchmark::State& state) { timeDirect(state, blackAndWhiteDirect, kPhotoSize); }

void PerspectiveCrop_ImageOpsAI(benchmark::State& state) {
  timeOperation(
      state, [](const auto& ops, const Image& photo) { return ops.CropImage(photo, kCorners, true, kCorners); },
      perspectiveCropDirect, kCropSize);
}

void PerspectiveCrop_DirectOpenCV(benchmark::State& state) { timeDirect(state, perspectiveCropDirect, kCropSize); }

// What every operation pays before OpenCV runs: a new platform bitmap of the photo's size.
void OutputBitmapAllocation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<Bitmap>(kWidth, kHeight));
}

}  // namespace

BENCHMARK(OutputBitmapAllocation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Grey_DirectOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Grey_ImageOpsAI)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Enhance_DirectOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Enhance_ImageOpsAI)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlackAndWhite_DirectOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlackAndWhite_ImageOpsAI)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerspectiveCrop_DirectOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerspectiveCrop_ImageOpsAI)->Unit(benchmark::kMillisecond)->UseRealTime();
