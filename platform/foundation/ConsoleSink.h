#pragma once
/* The library's console lines for C hosts: route them to a function of the host, or silence them.
 * The C++ form is setConsoleSink in Console.h; both change the same setting. */
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

/* One console line, NUL-terminated, without its newline; valid only during the call. It may be
 * called from any thread, but never from two at once. It may end the process, whichever thread its
 * line comes from; once the process is ending, it is called no more, not even for the lines of the
 * library's background work (a camera screen's model load). */
typedef void (*DobrelantConsoleSink)(const char* line, void* context);

/* Sends every later line to `sink` with `context`; a null `sink` silences the console. */
void Dobrelant_SetConsoleSink(DobrelantConsoleSink sink, void* context);

/* Sends the lines to standard output again (the default). */
void Dobrelant_ResetConsoleSink(void);

#ifdef __cplusplus
}  /* extern "C" */
#endif

DOBRELANT_PUBLIC_END
