#include "services/imghelper/ImgHelper.h"

#include <cerrno>

#include "platform/foundation/Console.h"
#include "services/core/Config.h"
#include "services/core/GuardedText.h"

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

std::string ImgHelper::Tag() const {
  std::lock_guard guard(textLock_);
  return tag_;
}

void ImgHelper::setTag(std::string_view tag) {
  std::lock_guard guard(textLock_);
  tag_.assign(tag);
}

std::string ImgHelper::AppIdentifier() const {
  std::lock_guard guard(textLock_);
  return appIdentifier_;
}

void ImgHelper::setAppIdentifier(std::string_view identifier) {
  std::lock_guard guard(textLock_);
  appIdentifier_.assign(identifier);
}

}  // namespace dobrelant::services
