#pragma once
// The system's log, for what an unattended run has to say when nobody may be
// there to read a box or standard error: syslog(3) on POSIX, which reaches
// the journal or a syslog daemon; the Application event log on Windows, with
// the program as the event source ("Tarnivox Backup", registered by the
// installer with the program's message table).

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

enum class TSystemLogLevel { kInformation, kWarning, kError };

// What an entry is about. Each kind is one event ID in the program's message
// table, so that a monitor can watch for an ID; the value is that ID. The
// level follows from the kind alone (SystemLogLevel).
enum class TSystemLogEvent : std::uint16_t {
  kRunCompleted = 1000,            // a run that copied all it had to
  kRunCompletedWithErrors = 1001,  // a run that ended with file, folder or output errors
  kRunNotRun = 1002,               // a run that could not run
  kRunStopped = 1003,              // a run stopped before its end
  kNotice = 1100,                  // something a person may want to know, nothing wrong
  kWarning = 1101,                 // something went wrong that the run lived with
  kError = 1102,                   // something went wrong that stopped what was asked
};

inline constexpr std::array<TSystemLogEvent, 7> kSystemLogEvents = {
    TSystemLogEvent::kRunCompleted, TSystemLogEvent::kRunCompletedWithErrors,
    TSystemLogEvent::kRunNotRun,    TSystemLogEvent::kRunStopped,
    TSystemLogEvent::kNotice,       TSystemLogEvent::kWarning,
    TSystemLogEvent::kError,
};

// Not run and errors are errors, a stop or a warning is a warning, the rest
// is information.
TSystemLogLevel SystemLogLevel(TSystemLogEvent event);

// The kind of a notice given by its level alone.
TSystemLogEvent SystemLogNotice(TSystemLogLevel level);

// Sends one entry; failures are silent (nothing else could report them).
void WriteSystemLog(TSystemLogEvent event, std::u16string_view text);
// A notice of that level: WriteSystemLog(SystemLogNotice(level), text).
void WriteSystemLog(TSystemLogLevel level, std::u16string_view text);

// Tests: entries go to the writer instead of the system's log; an empty
// writer restores the system's log. The first writer hears the level only,
// for the callers that name no kind; the second hears the kind too.
using TSystemLogWriter = std::function<void(TSystemLogLevel level, std::u16string_view text)>;
using TSystemLogEventWriter =
    std::function<void(TSystemLogEvent event, TSystemLogLevel level, std::u16string_view text)>;
void SetSystemLogWriter(TSystemLogWriter writer);
void SetSystemLogEventWriter(TSystemLogEventWriter writer);

}  // namespace platform
