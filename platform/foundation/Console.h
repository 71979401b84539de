#pragma once
#include <functional>
#include <string_view>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::foundation {

// The library's console: the lines it prints for hosts and users to read ("Images Count = 1", the
// failures it reports). By default each line goes to standard output, whole, even when several
// threads print at once; a host may route the lines elsewhere or silence them.
void consoleLine(std::string_view text);

// Receives the console lines, one at a time, each without its newline.
//
// When a line reaches it: a thread that prints while no line is being handed to the sink calls
// the sink itself, at once, and before consoleLine returns also hands over every line printed
// meanwhile, in the order they were printed. A line printed while the sink is busy (on another
// thread, or by the sink itself) waits in a queue, and its thread goes on at once: no thread ever
// waits for another's sink call. So the sink runs on the thread that found it idle, never on two
// threads at once, and the lines of one thread reach it in the order that thread printed them.
//
// What a sink may do: anything a host's own code may, on any thread. It may print through the
// library's console (the line is queued and reaches it after the current one), wait for another
// thread that prints (that thread's lines are queued meanwhile), throw (the line is dropped and
// one line says so on standard error), or end the process with exit(), whichever thread its line
// came from: the process then ends with the sink's status, and lines still queued are left out.
// The thread that calls the sink waits for the inference runtime's set-up under way on another
// thread when it ends (a few milliseconds, and only during the runtime's first uses).
//
// When a line is dropped: when the sink throws; when the sink ends the process before the line's
// turn; and once the process is ending: from the moment the end of the main thread begins (a
// return from main or an exit there, once the library has called a sink or opened a camera
// screen on it), or once an exit handler of the library has run, the sink is called no more,
// not even for the lines of the library's background work. An end of the process on another
// thread waits, within its deadline of 5 s, for a sink call under way.
using ConsoleSink = std::function<void(std::string_view line)>;

// Sends every later line to `sink`; an empty sink silences the console. Safe from any thread: a
// line printed while the sink changes reaches either the old sink or the new one.
void setConsoleSink(ConsoleSink sink);

// Sends the lines to standard output again.
void resetConsoleSink();

}  // namespace dobrelant::foundation

DOBRELANT_PUBLIC_END
