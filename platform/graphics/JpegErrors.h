#pragma once
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace dobrelant::graphics {

// Whether libjpeg's warning `msgCode` says that entropy-coded data is missing, unreadable or out
// of step (bytes overwritten, a stray marker, a stream cut short): the decoder only warns, fills
// in grey or shifted colours and goes on, which would hand out a damaged picture as a good one.
bool isDamagedDataWarning(int msgCode);

// libjpeg reports a fatal error by calling error_exit, whose default ends the process. This
// manager jumps back to the setjmp of the call that started the work instead, and counts the
// warnings that mean the data is damaged, so that a half-decoded picture is never handed out.
// Only C frames of libjpeg lie between setjmp and longjmp, so no C++ destructor is skipped.
struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  int damageWarnings = 0;

  // Installs the handlers; pass the result as the jpeg struct's `err`.
  jpeg_error_mgr* install();
};

}  // namespace dobrelant::graphics
