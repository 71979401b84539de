// The review screen's operations on a 12-megapixel photo, each beside the same OpenCV calls made
// directly on a matrix: the difference is what the conversion between images and matrices costs.
// Both sides get their results in fresh memory every iteration from the same allocator with the
// same advice (the platform's pixel memory), so neither gains from reused or luckier pages.
#include <cstring>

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

// The direct side writes its results into fresh matrices in the platform's pixel memory, as our
// bitmaps get.
using FreshMat = dobrelant::native::PixelMat;

// Built before the first measurement, so no benchmark pays for them.
const bool kFixturesReady = (photoImage(), photoRedFirst(), true);

const Point kCorners[] = {{310, 220}, {3720, 160}, {3850, 2890}, {140, 2760}};

cv::Mat enhancementTable() {
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) table.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(1.5 * v);
  return table;
}

void Grey_ImageOpsAI(benchmark::State& state) {
  benchmark::DoNotOptimize(kFixturesReady);
  const dobrelant::native::ImageOpsAI ops;
  for (auto _ : state) benchmark::DoNotOptimize(ops.ConverToGrayScale(photoImage()));
}

void Grey_DirectOpenCV(benchmark::State& state) {
  for (auto _ : state) {
    FreshMat grey(kHeight, kWidth, CV_8U);
    cv::cvtColor(photoRedFirst(), grey.mat(), cv::COLOR_BGR2GRAY);
    benchmark::DoNotOptimize(grey.mat().data);
  }
}

void Enhance_ImageOpsAI(benchmark::State& state) {
  const dobrelant::native::ImageOpsAI ops;
  for (auto _ : state) benchmark::DoNotOptimize(ops.EnhanceColor(photoImage()));
}

void Enhance_DirectOpenCV(benchmark::State& state) {
  const cv::Mat table = enhancementTable();
  for (auto _ : state) {
    FreshMat enhanced(kHeight, kWidth, CV_8UC4);
    cv::GaussianBlur(photoRedFirst(), enhanced.mat(), {5, 5}, 0, 0);
    cv::LUT(enhanced.mat(), table, enhanced.mat());
    benchmark::DoNotOptimize(enhanced.mat().data);
  }
}

void BlackAndWhite_ImageOpsAI(benchmark::State& state) {
  const dobrelant::native::ImageOpsAI ops;
  for (auto _ : state) benchmark::DoNotOptimize(ops.invertColors(photoImage()));
}

void BlackAndWhite_DirectOpenCV(benchmark::State& state) {
  for (auto _ : state) {
    FreshMat grey(kHeight, kWidth, CV_8U);
    FreshMat result(kHeight, kWidth, CV_8U);
    cv::cvtColor(photoRedFirst(), grey.mat(), cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey.mat(), grey.mat(), {5, 5}, 0, 0);
    cv::adaptiveThreshold(grey.mat(), result.mat(), 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 11, 4.0);
    benchmark::DoNotOptimize(result.mat().data);
  }
}

void PerspectiveCrop_ImageOpsAI(benchmark::State& state) {
  const dobrelant::native::ImageOpsAI ops;
  for (auto _ : state) benchmark::DoNotOptimize(ops.CropImage(photoImage(), kCorners, true, kCorners));
}

void PerspectiveCrop_DirectOpenCV(benchmark::State& state) {
  // The same ordered corners and output size the operation derives.
  const cv::Point2f from[] = {{310, 220}, {3720, 160}, {140, 2760}, {3850, 2890}};
  const float width = 3410, height = 2540;
  const cv::Point2f to[] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
  for (auto _ : state) {
    const cv::Mat transform = cv::getPerspectiveTransform(from, to, cv::DECOMP_LU);
    FreshMat warped(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
    cv::warpPerspective(photoRedFirst(), warped.mat(), transform, cv::Size(width, height), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    benchmark::DoNotOptimize(warped.mat().data);
  }
}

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
