#pragma once
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/graphics/JpegPadding.h"

namespace dobrelant::graphics {

// libjpeg reports a fatal error by calling error_exit, whose default ends the process. This
// manager jumps back to the setjmp of the call that started the work instead, and counts the
// warnings that mean the data is damaged (isDamageWarning), so that a half-decoded picture is
// never handed out.
// Only C frames of libjpeg lie between setjmp and longjmp, so no C++ destructor is skipped.
struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  int damageWarnings = 0;
  char firstFailure[JMSG_LENGTH_MAX] = {};  // libjpeg's words for the first error or damage
  JpegPaddingWatch padding;

  // Installs the handlers; pass the result as the jpeg struct's `err`.
  jpeg_error_mgr* install();
  // Lets the count pass over padding: call once the decompressor's source is set.
  void watchSource(j_decompress_ptr info) { padding.watch(info); }
};

}  // namespace dobrelant::graphics
