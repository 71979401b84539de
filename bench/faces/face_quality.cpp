// Measures the face service on dlib's example photos: how many of the labelled faces of training.xml
// and testing.xml the detector finds, whether its landmarks are plausible, and how well the match
// accuracy separates the four people of bald_guys.jpg (ROC AUC over all pairs of their faces).
#include <cmath>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "bench/faces/FaceFixtures.h"
#include "platform/dispatch/MainLoop.h"
#include "services/faces/FaceDataStore.h"
#include "services/faces/FaceMatching.h"
#include "services/faces/HumanFaceHelper.h"

using namespace dobrelant;
using namespace dobrelant::faces;

namespace {

struct LabelledImage {
  std::string file;
  std::vector<graphics::Rect> faces;
};

std::vector<LabelledImage> readLabels(const std::filesystem::path& xml) {
  std::ifstream in(xml);
  std::vector<LabelledImage> images;
  const std::regex image("image file='([^']+)'");
  const std::regex box("top='(-?\\d+)' left='(-?\\d+)' width='(\\d+)' height='(\\d+)'");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, image)) images.push_back({m[1], {}});
    if (std::regex_search(line, m, box) && !images.empty()) {
      images.back().faces.push_back({{std::stod(m[2]), std::stod(m[1])}, {std::stod(m[3]), std::stod(m[4])}});
    }
  }
  return images;
}

double overlap(const graphics::Rect& a, const graphics::Rect& b) {
  const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
  const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  if (w <= 0 || h <= 0) return 0;
  return w * h / (a.width() * a.height() + b.width() * b.height() - w * h);
}

bool inside(const std::optional<graphics::Point>& p, const graphics::Rect& r) {
  return p && p->x >= r.minX() && p->x <= r.maxX() && p->y >= r.minY() && p->y <= r.maxY();
}

void measureDetection() {
  auto detector = bench::makeDetector();
  int labelled = 0, found = 0, detections = 0, unmatched = 0, sane = 0;
  for (const char* set : {"training.xml", "testing.xml"}) {
    for (const LabelledImage& image : readLabels(bench::kDlibFaces / set)) {
      foundation::PlatformError error;
      const auto faces = detector->detectNow(bench::loadPhoto(image.file), error);
      labelled += static_cast<int>(image.faces.size());
      detections += static_cast<int>(faces.size());
      for (const auto& label : image.faces) {
        const bool hit = std::any_of(faces.begin(), faces.end(),
                                     [&](const vision::DetectedFace& f) { return overlap(label, f.frame) >= 0.3; });
        found += hit ? 1 : 0;
      }
      for (const auto& face : faces) {
        const bool matchesLabel = std::any_of(image.faces.begin(), image.faces.end(),
                                              [&](const graphics::Rect& label) { return overlap(label, face.frame) >= 0.3; });
        unmatched += matchesLabel ? 0 : 1;
        const bool allInside = inside(face.leftEye, face.frame) && inside(face.rightEye, face.frame) &&
                               inside(face.noseBase, face.frame) && inside(face.leftMouth, face.frame) &&
                               inside(face.rightMouth, face.frame);
        const bool upright = allInside && face.leftEye->y < face.leftMouth->y && face.rightEye->y < face.rightMouth->y &&
                             face.leftEye->x < face.rightEye->x;
        sane += upright ? 1 : 0;
      }
    }
  }
  std::cout << "detection: found " << found << " of " << labelled << " labelled faces (IoU >= 0.3); "
            << detections << " detections, " << unmatched << " without a label; " << sane << " of " << detections
            << " with all landmarks inside the frame, eyes above the mouth corners and left eye left of right\n";
}

struct Recorder : services::ResponseCallback {
  std::optional<std::string> answer;
  void onCompleted(const std::string& response) override { answer = response; }
  void onFailed(const std::string& error) override { answer = error; }
};

void measureMatching() {
  std::ifstream people(std::filesystem::path(DOBRELANT_BENCH_SOURCE) / "bald_guys_people.txt");
  std::vector<std::pair<graphics::Point, int>> labels;
  for (std::string line; std::getline(people, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double x, y;
    int person;
    fields >> x >> y >> person;
    labels.push_back({{x, y}, person});
  }
  setenv("DOBRELANT_RESOURCES", bench::buildBundle().c_str(), 1);
  services::HumanFaceHelper helper("", nullptr);
  auto recorder = std::make_shared<Recorder>();
  constexpr std::int64_t documentId = 900001;
  helper.DetectHumanFaces(documentId, bench::loadPhoto("bald_guys.jpg"), recorder);
  dispatch::MainLoop::pumpUntil([&] { return recorder->answer.has_value(); }, std::chrono::minutes(5));

  // Each stored face takes the person whose labelled centre lies inside its frame.
  const FaceList faces = faceDataStore().faces(documentId);
  std::vector<std::pair<const FaceData*, int>> known;
  for (const auto& face : faces) {
    for (const auto& [centre, person] : labels) {
      if (centre.x >= face->boundingBox.minX() && centre.x <= face->boundingBox.maxX() &&
          centre.y >= face->boundingBox.minY() && centre.y <= face->boundingBox.maxY()) {
        known.emplace_back(face.get(), person);
        break;
      }
    }
  }
  std::vector<double> same, different;
  for (std::size_t i = 0; i < known.size(); ++i) {
    for (std::size_t j = i + 1; j < known.size(); ++j) {
      const double accuracy = static_cast<double>(accuracyOf(matchScore(*known[i].first, *known[j].first)));
      (known[i].second == known[j].second ? same : different).push_back(accuracy);
    }
  }
  double wins = 0;
  for (double s : same) {
    for (double d : different) wins += s > d ? 1 : s == d ? 0.5 : 0;
  }
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  };
  std::cout << "matching: " << faces.size() << " faces stored from bald_guys.jpg, " << known.size()
            << " of them labelled; ROC AUC of the accuracy, same person against different people: "
            << (same.empty() || different.empty() ? 0 : wins / (static_cast<double>(same.size()) * different.size()))
            << " over " << same.size() << " + " << different.size() << " pairs; mean accuracy " << mean(same)
            << " (same) and " << mean(different) << " (different)\n";
}

}  // namespace

int main() {
  if (!std::filesystem::exists(bench::kDlibFaces / "bald_guys.jpg")) {
    std::cerr << "dlib's example photos are missing: install libdlib19.1\n";
    return 1;
  }
  measureDetection();
  measureMatching();
  return 0;
}
