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

// Receives one console line at a time, without its newline: it may be called from any thread, but
// never from two at once. It must not print through the library's console itself. It may end the
// process, whichever thread its line comes from. While a thread that opened a camera screen is
// ending, lines of other threads wait until it turns out whether that end is the process's; once
// the process is ending, it receives no more lines, not even of the library's background work.
using ConsoleSink = std::function<void(std::string_view line)>;

// Sends every later line to `sink`; an empty sink silences the console. Safe from any thread: a
// line printed while the sink changes reaches either the old sink or the new one.
void setConsoleSink(ConsoleSink sink);

// Sends the lines to standard output again.
void resetConsoleSink();

}  // namespace dobrelant::foundation

DOBRELANT_PUBLIC_END
