// Measures how closely the shipped corner model finds the pages of sample photos.
//
//   corner_accuracy <folder with corners.json and its photos> [<found corners.json>]
//
// For each photo: the mean distance in pixels between the detected and the true corners, and that
// distance as a share of the page's diagonal. Exits 1 when the mean share is 2 % or more. With a
// second argument, also writes the detected corners there ({"<photo file>": [[x, y] x 4]}), for
// compare_corners.py.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "services/corner/CornerInferenceEngine.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::graphics::Point;
using dobrelant::services::CornerEngineCallback;
using dobrelant::services::CornerInferenceEngine;

constexpr double target = 0.02;

class LoadOutcome : public CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override { done = ready = true; }
  void onEngineFailed(const dobrelant::foundation::PlatformError& error) override {
    std::fprintf(stderr, "corner_accuracy: the model did not load: %s\n", error.description.c_str());
    done = true;
  }
  bool done = false;
  bool ready = false;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: corner_accuracy <sample photo folder> [<found corners.json>]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  std::ifstream indexFile(folder / "corners.json");
  if (!indexFile) {
    std::fprintf(stderr, "corner_accuracy: no corners.json in %s\n", folder.c_str());
    return 2;
  }
  const auto index = nlohmann::json::parse(indexFile, nullptr, false);
  if (index.is_discarded() || !index.contains("photos")) {
    std::fprintf(stderr, "corner_accuracy: corners.json is not a sample index\n");
    return 2;
  }

  auto& engine = CornerInferenceEngine::shared();
  auto outcome = std::make_shared<LoadOutcome>();
  engine.loadModel(outcome);
  dobrelant::dispatch::MainLoop::pumpUntil([&] { return outcome->done; });
  if (!outcome->ready) return 2;

  std::vector<double> pixelErrors, shares;
  nlohmann::json found = nlohmann::json::object();
  std::printf("%-14s %10s %10s\n", "photo", "error px", "of diag");
  for (const auto& photo : index["photos"]) {
    const std::string name = photo["file"];
    const auto image = dobrelant::graphics::loadImageFile(folder / name);
    if (!image) {
      std::fprintf(stderr, "corner_accuracy: cannot read %s\n", name.c_str());
      return 2;
    }
    std::vector<Point> truth;
    for (const auto& corner : photo["corners"]) truth.push_back({corner[0].get<double>(), corner[1].get<double>()});
    const auto corners = engine.detectCorners(*image);
    for (const auto& p : corners) found[name].push_back({p.x, p.y});

    double sum = 0;
    for (std::size_t i = 0; i < 4; ++i) sum += distance(corners[i], truth[i]);
    const double error = sum / 4;
    const double diagonal = (distance(truth[0], truth[2]) + distance(truth[1], truth[3])) / 2;
    pixelErrors.push_back(error);
    shares.push_back(error / diagonal);
    std::printf("%-14s %10.1f %9.2f%%\n", name.c_str(), error, 100 * error / diagonal);
  }
  if (shares.empty()) return 2;
  if (argc == 3) {
    std::ofstream foundFile(argv[2]);
    foundFile << found.dump() << '\n';
    if (!foundFile) {
      std::fprintf(stderr, "corner_accuracy: cannot write %s\n", argv[2]);
      return 2;
    }
  }

  const auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
  };
  const double meanShare = mean(shares);
  const auto within = std::count_if(shares.begin(), shares.end(), [](double s) { return s < target; });
  std::printf("\nphotos: %zu\nmean corner error: %.1f px, %.2f%% of the page diagonal (target < %.0f%%)\n"
              "worst photo: %.2f%%; photos under target: %ld of %zu\n",
              shares.size(), mean(pixelErrors), 100 * meanShare, 100 * target,
              100 * *std::max_element(shares.begin(), shares.end()), static_cast<long>(within), shares.size());
  return meanShare < target ? 0 : 1;
}
