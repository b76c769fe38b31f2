#pragma once
// The system's log, for what an unattended run has to say when nobody may be
// there to read a box or standard error: syslog(3) on POSIX, which reaches
// the journal or a syslog daemon; the Application event log on Windows, with
// the program as the event source.

#include <functional>
#include <string_view>

namespace platform {

enum class TSystemLogLevel { kInformation, kWarning, kError };

// Sends one entry; failures are silent (nothing else could report them).
void WriteSystemLog(TSystemLogLevel level, std::u16string_view text);

// Tests: entries go to the writer instead of the system's log; an empty
// writer restores the system's log.
using TSystemLogWriter = std::function<void(TSystemLogLevel level, std::u16string_view text)>;
void SetSystemLogWriter(TSystemLogWriter writer);

}  // namespace platform
