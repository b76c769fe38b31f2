#pragma once
// The arguments as a command: what the program is asked to do, decided
// before anything is done. Pure: no file is looked at, nothing is shown, so
// that every spelling can be tested in a table.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Switches.h"
#include "engine/Backup.h"
#include "platform/DateTime.h"

namespace cli {

enum class TCommandKind {
  kUnattended,  // two or more arguments: one backup, then the program ends
  kHelp,        // /?, /Help (by prefix), --help, -h as the one argument
  kVersion,     // --version as the one argument
  kWindow,      // anything else: the window's business
};

// An unattended run: the request and what the command line itself needs.
struct TUnattendedRun {
  // Its log's name still as given (LogText), the request's LogFileName
  // empty: where a bare name goes and whether a folder can be made is
  // found out when the run starts.
  engine::TBackupRequest Request;
  std::u16string LogText;
  std::u16string MaxAgeText;  // as given; "10" when not given
  // The maximum age as stored at the end: the given one, or 10 when it is
  // no number of days.
  std::optional<std::int32_t> MaxAge;
  bool ExitCode = false;    // the exit status and the line on stdout tell the outcome
  bool Background = false;  // the process yields to the recorder
  // Why the run cannot start (a folder left out, a maximum age that is no
  // number of days); empty when it can.
  std::u16string ArgumentError;
};

struct TCommand {
  TCommandKind Kind = TCommandKind::kWindow;
  TUnattendedRun Run;              // kUnattended
  bool ShowDateTimePanel = false;  // kWindow: /mg or /dt
};

// A field or an argument of nothing but blanks (or control characters)
// names no folder: a run would back up into the root.
bool IsBlank(std::u16string_view text);

// today: the day the range ends on (its time of day is ignored).
TCommand ParseCommand(const TArguments& arguments, platform::TDateTime today);

// The range of a run by maximum age: from 00:00:00 that many days before
// today through 23:59:59 today.
engine::TBackupRange RangeFromMaxAge(std::int32_t days, platform::TDateTime today);

}  // namespace cli
