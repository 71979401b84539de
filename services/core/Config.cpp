#include "services/core/Config.h"

#include <atomic>
#include <mutex>

#include "services/core/GuardedText.h"
#include "services/core/OutputPathStore.h"

namespace dobrelant::services {
namespace {

GuardedText outputPath;
GuardedText lastLogInfo;
std::atomic<bool> captureSound{true};
std::atomic<bool> showCaptureCountAndLimit{false};
std::atomic<bool> enableFlash{false};
std::atomic<ColorModes> colorMode{ColorModes::color};
std::atomic<std::int64_t> maxPage{0};
std::atomic<std::int64_t> cameraToggle{2};
std::atomic<CroppingType> documentCropping{CroppingType::liveDetection};
std::atomic<bool> perspectiveCorrection{true};
std::atomic<CaptureModes> captureMode{CaptureModes::ownCamera};

std::mutex lastCaptureLock;
std::vector<std::string> lastCapture;

}  // namespace

namespace outputpath {
std::string stored() { return outputPath.get(); }
void store(std::string_view path) { outputPath.set(path); }
std::string storeIfEmpty(std::string_view path) { return outputPath.setIfEmpty(path); }
}  // namespace outputpath

bool Config::CaptureSupport::CaptureSound() { return captureSound; }
void Config::CaptureSupport::setCaptureSound(bool on) { captureSound = on; }
bool Config::CaptureSupport::ShowCaptureCountAndLimit() { return showCaptureCountAndLimit; }
void Config::CaptureSupport::setShowCaptureCountAndLimit(bool on) { showCaptureCountAndLimit = on; }
bool Config::CaptureSupport::EnableFlash() { return enableFlash; }
void Config::CaptureSupport::setEnableFlash(bool on) { enableFlash = on; }
ColorModes Config::CaptureSupport::ColorMode() { return colorMode; }
void Config::CaptureSupport::setColorMode(ColorModes mode) { colorMode = mode; }
std::string Config::CaptureSupport::LastLogInfo() { return lastLogInfo.get(); }
void Config::CaptureSupport::setLastLogInfo(std::string_view text) { lastLogInfo.set(text); }
std::int64_t Config::CaptureSupport::MaxPage() { return maxPage; }
void Config::CaptureSupport::setMaxPage(std::int64_t pages) { maxPage = pages; }
std::int64_t Config::CaptureSupport::CameraToggle() { return cameraToggle; }
void Config::CaptureSupport::setCameraToggle(std::int64_t value) { cameraToggle = value; }
CroppingType Config::CaptureSupport::DocumentCropping() { return documentCropping; }
void Config::CaptureSupport::setDocumentCropping(CroppingType type) { documentCropping = type; }
bool Config::CaptureSupport::PerspectiveCorrection() { return perspectiveCorrection; }
void Config::CaptureSupport::setPerspectiveCorrection(bool on) { perspectiveCorrection = on; }
CaptureModes Config::CaptureSupport::CaptureMode() { return captureMode; }
void Config::CaptureSupport::setCaptureMode(CaptureModes mode) { captureMode = mode; }

std::string Config::CaptureSupport::SDKInfo() {
  return "COMPANY:Norvelta\u00ae Technologies\nNAME:DobrelantSDK\nVERSION: 4.1.0";
}

std::vector<std::string> lastCapturedImagePaths() {
  std::lock_guard guard(lastCaptureLock);
  return lastCapture;
}

void setLastCapturedImagePaths(std::vector<std::string> paths) {
  std::lock_guard guard(lastCaptureLock);
  lastCapture = std::move(paths);
}

}  // namespace dobrelant::services
