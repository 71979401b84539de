#pragma once
/* The library's console lines for C hosts: route them to a function of the host, or silence them.
 * The C++ form is setConsoleSink in Console.h; both change the same setting. */
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

/* One console line, NUL-terminated, without its newline; valid only during the call. Lines reach
 * the sink one at a time, on the thread that found it idle, in the order each thread printed them;
 * a line printed while the sink is busy is queued, and its thread goes on without waiting. The
 * sink may print through the library (its line is queued), wait for another thread, or end the
 * process with exit() from any thread (lines still queued are then left out). Once the process is
 * ending (its main thread has begun to end, or an exit handler of the library has run), it is
 * called no more, not even for the lines of the library's background work. setConsoleSink in
 * Console.h says all of it. */
typedef void (*DobrelantConsoleSink)(const char* line, void* context);

/* Sends every later line to `sink` with `context`; a null `sink` silences the console. */
void Dobrelant_SetConsoleSink(DobrelantConsoleSink sink, void* context);

/* Sends the lines to standard output again (the default). */
void Dobrelant_ResetConsoleSink(void);

#ifdef __cplusplus
}  /* extern "C" */
#endif

DOBRELANT_PUBLIC_END
