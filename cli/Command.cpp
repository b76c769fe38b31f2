/*
 * Turns the argument list and today's date into one command value for the caller to act on. Two or
 * more arguments make an unattended run, a single one can ask for help, the version or the date
 * and time panel, and anything else keeps the command's defaults. A bad folder or age does not
 * stop the parsing: the request is filled in regardless and the first problem is left as text in
 * the run, so a caller has to look at that text before using the request.
 */
#include "cli/Command.h"

#include "platform/Text.h"

namespace cli {

namespace {

constexpr std::int32_t kDefaultMaxAge = 10;

// Why a folder argument names no folder; empty when it names one.
std::u16string FolderLeftOut(std::u16string_view role, const std::u16string& argument) {
  if (IsBlank(argument)) return std::u16string(role) + u" folder not given";
  // A forgotten folder moves a switch into its place, which would otherwise be taken for a path.
  if (IsOwnSwitch(argument))
    return std::u16string(role) + u" folder not given: " + argument + u" is one of the program's switches";
  return {};
}

// Needs at least one argument, as front() on an empty list is undefined; ParseCommand calls it
// with exactly one.
bool IsHelp(const TArguments& arguments) {
  const std::u16string& only = arguments.front();
  return FindSwitch(arguments, u"?") || FindSwitch(arguments, u"Help") || only == u"--help" || only == u"-h";
}

TUnattendedRun UnattendedRun(const TArguments& arguments, platform::TDateTime today) {
  TUnattendedRun run;
  engine::TBackupRequest& request = run.Request;
  request.SourcePath = arguments[0];
  request.DestinationPath = arguments[1];
  request.CatchUp = HasFlag(arguments, u"CatchUp");
  request.Preview = HasFlag(arguments, u"List");
  request.NoCreate = HasFlag(arguments, u"NoCreate");
  request.Verify = HasFlag(arguments, u"Verify");
  run.Background = HasFlag(arguments, u"Background");
  if (run.Background) request.Pacing = engine::TPacing::kBackground;
  run.ExitCode = HasFlag(arguments, u"ExitCode");
  // A switch that is absent and one given with an empty value both end as empty text here.
  request.ReportFileName = FindSwitch(arguments, u"Report").value_or(u"");
  request.MetricsFileName = FindSwitch(arguments, u"Metrics").value_or(u"");
  run.LogText = FindSwitch(arguments, u"Log").value_or(u"");
  run.MaxAgeText = FindSwitch(arguments, u"Maxage").value_or(u"10");

  std::int32_t days = 0;
  std::u16string maxAgeError;
  if (!platform::TryStrToInt(run.MaxAgeText, days)) {
    maxAgeError = u"'" + run.MaxAgeText +
                  u"' is not a valid integer value. The maximum age is a number of days, 0 or more";
  } else if (days < 0) {
    maxAgeError = u"'" + run.MaxAgeText + u"' is not a valid maximum age: a number of days, 0 or more";
  } else if (platform::DateOf(today) - days < platform::EncodeDate(1, 1, 1)) {
    maxAgeError = u"'" + run.MaxAgeText + u"' is not a valid maximum age: it reaches back before the year 1";
  }
  // A maximum age that is no number is stored as the window stores it: 10.
  // A negative one is a number, and the window keeps it.
  if (maxAgeError.empty() || days < 0) run.MaxAge = days;
  // After an age error the range still spans the default 10 days: -3 is kept in MaxAge, but would
  // put the start three days after the end.
  request.Range = RangeFromMaxAge(maxAgeError.empty() ? days : kDefaultMaxAge, today);

  run.ArgumentError = FolderLeftOut(u"Source", request.SourcePath);
  if (run.ArgumentError.empty()) run.ArgumentError = FolderLeftOut(u"Destination", request.DestinationPath);
  if (run.ArgumentError.empty()) run.ArgumentError = maxAgeError;
  return run;
}

}  // namespace

// Control characters count as blank like the space, and so does empty text; a no-break space
// (U+00A0) does not.
bool IsBlank(std::u16string_view text) {
  for (const char16_t c : text)
    if (c > u' ') return false;
  return true;
}

// Both end days count: 10 days on 15 March 2024 run from 20240305 at 000000 to the end of
// 20240315, eleven calendar days, and 0 means today alone.
engine::TBackupRange RangeFromMaxAge(std::int32_t days, platform::TDateTime today) {
  const platform::TDateTime endDay = platform::DateOf(today);
  const platform::TDateTime startDay = endDay - days;
  engine::TBackupRange range;
  range.StartDateText = platform::FormatDateTime(u"yyyymmdd", startDay);
  range.StartTimeText = platform::FormatDateTime(u"HHmmss", 0.0);
  range.EndDateText = platform::FormatDateTime(u"yyyymmdd", endDay);
  range.EndTimeText = platform::FormatDateTime(u"HHmmss", platform::kEndOfDay);
  range.StartDate = startDay;
  return range;
}

TCommand ParseCommand(const TArguments& arguments, platform::TDateTime today) {
  TCommand command;
  if (arguments.size() >= 2) {
    command.Kind = TCommandKind::kUnattended;
    command.Run = UnattendedRun(arguments, today);
    return command;
  }
  if (arguments.size() == 1) {
    if (IsHelp(arguments)) {
      command.Kind = TCommandKind::kHelp;
      return command;
    }
    if (arguments.front() == u"--version") {
      command.Kind = TCommandKind::kVersion;
      return command;
    }
    command.ShowDateTimePanel = FindSwitch(arguments, u"mg") || FindSwitch(arguments, u"dt");
  }
  return command;
}

}  // namespace cli
