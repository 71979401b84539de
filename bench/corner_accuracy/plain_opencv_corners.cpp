// The plain OpenCV way of finding a page, as a peer for the corner model: edges (Canny), their
// contours, and the largest one that simplifies to a convex four-sided polygon.
//
//   plain_opencv_corners <folder with corners.json and its photos>
//
// Prints one JSON object: {"<photo file>": [[x, y] x 4] or null when no four-sided contour}.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Edges are found on a copy of at most this many pixels on its long side, as such methods
// usually do: at full size, paper texture and print make more edges than the page's border.
constexpr int kWorkingSide = 1000;

std::optional<std::vector<cv::Point2d>> largestQuadrilateral(const cv::Mat& photo) {
  const double scale = std::min(1.0, static_cast<double>(kWorkingSide) / std::max(photo.cols, photo.rows));
  cv::Mat grey, edges;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_AREA);
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
  cv::Canny(grey, edges, 75, 200);
  cv::dilate(edges, edges, cv::Mat());
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  std::sort(contours.begin(), contours.end(),
            [](const auto& a, const auto& b) { return cv::contourArea(a) > cv::contourArea(b); });
  for (const auto& contour : contours) {
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(contour, polygon, 0.02 * cv::arcLength(contour, true), true);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon)) continue;
    std::vector<cv::Point2d> corners;
    for (const auto& p : polygon) corners.emplace_back(p.x / scale, p.y / scale);
    return corners;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_opencv_corners <sample photo folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::ifstream indexFile(folder / "corners.json");
  const auto index = nlohmann::json::parse(indexFile, nullptr, false);
  if (index.is_discarded() || !index.contains("photos")) {
    std::fprintf(stderr, "plain_opencv_corners: no sample index in %s\n", folder.c_str());
    return 2;
  }
  nlohmann::json found = nlohmann::json::object();
  for (const auto& photo : index["photos"]) {
    const std::string name = photo["file"];
    const cv::Mat image = cv::imread((folder / name).string(), cv::IMREAD_COLOR);
    if (image.empty()) {
      std::fprintf(stderr, "plain_opencv_corners: cannot read %s\n", name.c_str());
      return 2;
    }
    const auto corners = largestQuadrilateral(image);
    found[name] = nullptr;
    if (corners)
      for (const auto& p : *corners) found[name].push_back({p.x, p.y});
  }
  std::printf("%s\n", found.dump().c_str());
  return 0;
}
