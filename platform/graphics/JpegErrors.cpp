#include "platform/graphics/JpegErrors.h"

#include <cstddef>

#include <jerror.h>

namespace dobrelant::graphics {
namespace {

JpegErrors& owner(j_common_ptr info) {
  // `manager` is the first member, so the error manager's address is the owner's.
  return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(owner(info).jump, 1); }

void noteMessage(j_common_ptr info, int level) {
  if (level < 0 && isDamagedDataWarning(info->err->msg_code)) ++owner(info).damageWarnings;
}

void silence(j_common_ptr) {}

}  // namespace

bool isDamagedDataWarning(int msgCode) {
  switch (msgCode) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
      return true;
    default:
      return false;
  }
}

jpeg_error_mgr* JpegErrors::install() {
  static_assert(offsetof(JpegErrors, manager) == 0);
  jpeg_std_error(&manager);
  manager.error_exit = jumpBack;
  manager.emit_message = noteMessage;
  manager.output_message = silence;
  return &manager;
}

}  // namespace dobrelant::graphics
