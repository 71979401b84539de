#include "services/imghelper/ImgHelper.h"

#include <cerrno>

#include "platform/foundation/Console.h"
#include "services/core/Config.h"

namespace dobrelant::services {
namespace {

GuardedText lastError;

// The host program's name stands in for an application identifier on Linux.
std::string hostIdentifier() { return program_invocation_short_name != nullptr ? program_invocation_short_name : ""; }

}  // namespace

ImgHelper::ImgHelper() : tag_("DL_ImageHelper"), appIdentifier_(hostIdentifier()) { setLastError(""); }

ImgHelper& ImgHelper::shared() {
  static ImgHelper instance;
  return instance;
}

std::string ImgHelper::LastError() { return lastError.get(); }

void ImgHelper::setLastError(std::string_view text) { lastError.set(text); }

void ImgHelper::reportError(std::string_view text, Echo echo) {
  setLastError(text);
  if (echo == Echo::none) return;
  Config::CaptureSupport::setLastLogInfo(text);
  if (echo == Echo::lastLogInfoAndConsole) foundation::consoleLine(text);
}

std::string ImgHelper::Tag() const { return tag_.get(); }

void ImgHelper::setTag(std::string_view tag) { tag_.set(tag); }

std::string ImgHelper::AppIdentifier() const { return appIdentifier_.get(); }

void ImgHelper::setAppIdentifier(std::string_view identifier) { appIdentifier_.set(identifier); }

}  // namespace dobrelant::services
