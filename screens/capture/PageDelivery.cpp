#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Console.h"
#include "platform/foundation/Folders.h"
#include "screens/callbacks/PageKeeping.h"
#include "screens/capture/CaptureSessionState.h"
#include "screens/capture/PageFileName.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {
namespace {

using services::Config;
using services::ImgHelper;

constexpr const char* kNoOutputPathMessage = "No output path found writing to default path";
constexpr const char* kCompressFailedMessage = "Error in Compress to JPEG";
constexpr const char* kDefaultFolderName = "DobrelantDemoWorking1";

std::int64_t secondsSince1970() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The output folder, falling back on the default folder under the user's documents when none is
// set. Empty when no folder can be had.
std::string outputFolder(CaptureSessionState& state) {
  if (Config::CaptureSupport::OutputPath().empty()) {
    state.LastError = kNoOutputPathMessage;
    Config::CaptureSupport::setLastLogInfo(kNoOutputPathMessage);
    const std::filesystem::path documents = foundation::documentsDirectory();
    if (!documents.empty()) Config::CaptureSupport::setOutputPath((documents / kDefaultFolderName).string());
  }
  const std::string folder = Config::CaptureSupport::OutputPath();
  // A folder removed during the session is made again, as the document builders make theirs.
  std::error_code ignored;
  if (!folder.empty() && !std::filesystem::exists(folder, ignored)) ImgHelper::shared().validateDirectory(folder);
  return folder;
}

// Writes the page into a new file of the folder; false (and no file) when it cannot be saved.
bool savePage(const graphics::Image& page, const std::string& folder, std::string& path) {
  if (folder.empty()) return false;
  const auto claimed = claimPageFile(folder, secondsSince1970());
  if (!claimed) return false;
  path = claimed->string();
  auto& helper = ImgHelper::shared();
  helper.SetDPI(helper.GetDPI());
  if (helper.CompressToJPEG(page, path)) return true;
  std::error_code ignored;
  std::filesystem::remove(*claimed, ignored);
  return false;
}

}  // namespace

void storePage(CaptureSessionState& state, SessionPages& session, const graphics::Image& page,
               const std::string& status) {
  if (status == kPageStatusCancelled || session.ended) return;
  const std::string folder = outputFolder(state);
  if (std::string path; savePage(page, folder, path)) {
    session.paths.push_back(path);
  } else {
    // The host reads why the page is missing from its list, and the screen that handed the page
    // over tells the user instead of counting it.
    state.LastError = kCompressFailedMessage;
    Config::CaptureSupport::setLastLogInfo(kCompressFailedMessage);
    foundation::consoleLine(kCompressFailedMessage);
    reportPageNotKept(kCompressFailedMessage);
  }
  foundation::consoleLine("Images Count = " + std::to_string(session.paths.size()));
}

void deliverPages(CaptureSessionState& state, SessionPages& session, const StartCaptureCallback& callback) {
  if (session.ended) return;
  session.ended = true;
  if (callback) callback(session.paths);
  services::setLastCapturedImagePaths(session.paths);
  session.paths.clear();
  // The callback may have started the next session on this helper already.
  if (state.session.get() == &session) state.session = std::make_shared<SessionPages>();
}

}  // namespace dobrelant::screens
