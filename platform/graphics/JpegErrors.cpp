/*
 * Routes libjpeg's error callbacks to the JpegErrors whose manager they were installed on: a fatal
 * error keeps its message and longjmps to that owner's jump buffer, a damage warning keeps its
 * message and is counted, and nothing is printed.
 */
#include "platform/graphics/JpegErrors.h"

#include <cstddef>

namespace dobrelant::graphics {
namespace {

JpegErrors& owner(j_common_ptr info) {
  // `manager` is the first member, so the error manager's address is the owner's.
  return *reinterpret_cast<JpegErrors*>(info->err);
}

void keepFirstFailure(j_common_ptr info) {
  JpegErrors& errors = owner(info);
  if (errors.firstFailure[0] == '\0') info->err->format_message(info, errors.firstFailure);
}

[[noreturn]] void jumpBack(j_common_ptr info) {
  keepFirstFailure(info);
  std::longjmp(owner(info).jump, 1);
}

void noteMessage(j_common_ptr info, int level) {
  // libjpeg passes negative levels only for warnings, so trace and informational messages are
  // dropped here.
  if (level >= 0 || !isDamageWarning(info)) return;
  keepFirstFailure(info);
  ++owner(info).damageWarnings;
}

void silence(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegErrors::install() {
  static_assert(offsetof(JpegErrors, manager) == 0);
  jpeg_std_error(&manager);
  manager.error_exit = jumpBack;
  manager.emit_message = noteMessage;
  manager.output_message = silence;
  return &manager;
}

}  // namespace dobrelant::graphics
