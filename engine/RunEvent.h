#pragma once
// What an unattended run leaves in the system's log at its end, so that an
// administrator who watches the Application log (or the journal) sees every
// night: one entry whose kind (and so its event ID and level) says how the
// run ended, and whose text says where it copied and how much.
//
// The command line's run sends it once the call has returned:
//   if (auto event = engine::EndOfRunEvent(request, result, exitCodeAsked))
//     platform::WriteSystemLog(event->Event, event->Text);

#include <optional>
#include <string>

#include "engine/Backup.h"
#include "platform/SystemLog.h"

namespace engine {

struct TRunEvent {
  platform::TSystemLogEvent Event;
  std::u16string Text;
};

// A run that did not run, ended with errors or was stopped always says so.
// A complete one says so only where somebody watches for it: with the exit
// status asked for (/ExitCode) or metrics written (/Metrics); otherwise a
// night that went well adds nothing to the log, as before.
std::optional<TRunEvent> EndOfRunEvent(const TBackupRequest& request, const TBackupResult& result,
                                       bool exitCodeAsked);

}  // namespace engine
