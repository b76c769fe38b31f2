#pragma once
// How a run ended, as the window's status line says it once the run is over:
// a clean run, a run with errors and a stopped run must not look alike, and
// a run that failed must not end on a blank line.

#include <cstdint>
#include <string>

namespace engine {
struct TBackupResult;
}  // namespace engine

namespace ui {

struct TRunEnding {
  bool Preview = false;
  bool Stopped = false;
  std::u16string NotRunReason;  // empty: the run ran
  std::int32_t Copied = 0;
  std::int32_t Skipped = 0;
  std::int32_t Errors = 0;        // of files, and a report or metrics not written
  std::int32_t FolderErrors = 0;  // destination folders that could not be made
  bool Logged = false;            // the run wrote a log, where the errors are named
  bool LogFailed = false;         // a log was asked for but could not be written
};

TRunEnding OutcomeOf(const engine::TBackupResult& result);

// "Completed: 120 copied, 3 skipped, 2 errors (see the log)", "Stopped: 4
// copied, 0 skipped", "Not run: <reason>". Folder errors are named apart
// ("1 folder error", "2 file errors, 1 folder error"): each one is a whole
// day of a channel not copied, which a count of errors would hide.
std::u16string OutcomeText(const TRunEnding& outcome);

}  // namespace ui
