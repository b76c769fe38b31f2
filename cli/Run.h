#pragma once
// An unattended run, from the parsed command to the exit status: the log's
// place, the backup, the verdict, the stored fields.

#include <optional>
#include <string>

#include "cli/Command.h"
#include "engine/Backup.h"

namespace cli {

// The exit status: 0, unless /ExitCode asks for the verdict (0 completed,
// 1 with errors, 2 not run, 3 stopped).
int RunUnattended(const TUnattendedRun& run);

// The verdict of a finished run: its status and the line /ExitCode prints.
struct TVerdict {
  int Status = 0;
  std::u16string Summary;
};
TVerdict VerdictOf(const engine::TBackupResult& result);

// The log's full path by the log text's rule, as the window's runs take it
// too: empty, no log; a bare name, in the executable's folder; a folder that
// is missing is made, every level of it. None when that folder cannot be
// made.
std::optional<std::u16string> LogFileName(const std::u16string& text);

}  // namespace cli
