#pragma once
// An unattended run, from the parsed command to the exit status: the log's
// place, the backup, the verdict, the stored fields.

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

}  // namespace cli
