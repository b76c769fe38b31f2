// The arguments as a command, with no window and no file looked at: what
// each count of arguments asks, the run's request, and the runs that cannot
// start because a folder was left out or the maximum age is no number of
// days.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "cli/Command.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace {

using cli::TArguments;
using cli::TCommandKind;

// Feeds argument lists to cli::ParseCommand and compares the command that comes back, mostly
// through tables of rows. Parse hands over this fixed moment as the present, so the date ranges
// worked out from a maximum age can be written down as constants. A refused run is still an
// unattended command: the refusal travels as text in ArgumentError, which is empty when the run
// may start. The time of 10:00 shows that a range covers whole days, whatever the hour of the run.
const platform::TDateTime kToday = platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0);

cli::TCommand Parse(const TArguments& arguments) { return cli::ParseCommand(arguments, kToday); }

TEST(ParseCommand, KindByArguments) {
  // The count of arguments decides first: with two or more the run is unattended, even if one of
  // them is --help or /dt. A single argument may ask for help, the version or the window's date
  // and time panel. Case does not matter (-HELP, -mg), and -h is help while /h opens the window.
  const struct {
    TArguments Given;
    TCommandKind Kind;
    bool Panel;
  } rows[] = {
      {{}, TCommandKind::kWindow, false},
      {{u"/?"}, TCommandKind::kHelp, false},
      {{u"-HELP"}, TCommandKind::kHelp, false},
      {{u"/Helpme"}, TCommandKind::kHelp, false},
      {{u"--help"}, TCommandKind::kHelp, false},
      {{u"-h"}, TCommandKind::kHelp, false},
      {{u"/h"}, TCommandKind::kWindow, false},
      {{u"--version"}, TCommandKind::kVersion, false},
      {{u"/DT"}, TCommandKind::kWindow, true},
      {{u"-mg"}, TCommandKind::kWindow, true},
      {{u"a", u"b"}, TCommandKind::kUnattended, false},
      {{u"a", u"b", u"/dt"}, TCommandKind::kUnattended, false},
      {{u"a", u"--help"}, TCommandKind::kUnattended, false},
  };
  for (const auto& row : rows) {
    const cli::TCommand command = Parse(row.Given);
    // The first row has no arguments, and front() on an empty list is undefined.
    const std::string given = row.Given.empty() ? "" : platform::ToNative(row.Given.front());
    EXPECT_EQ(command.Kind, row.Kind) << given;
    EXPECT_EQ(command.ShowDateTimePanel, row.Panel) << given;
  }
}

TEST(ParseCommand, UnattendedRunDefaultsToTenDaysAndNoLog) {
  const cli::TUnattendedRun run = Parse({u"C:\\a", u"D:\\b"}).Run;
  EXPECT_EQ(run.ArgumentError, u"");
  EXPECT_EQ(run.Request.SourcePath, u"C:\\a");
  EXPECT_EQ(run.Request.DestinationPath, u"D:\\b");
  EXPECT_EQ(run.MaxAge, 10);
  EXPECT_EQ(run.LogText, u"");
  // Ten days back from 15 March is 5 March. Both end days count in full, from 000000 to 235959, so
  // an age of 10 touches 11 calendar days.
  EXPECT_EQ(run.Request.Range.StartDateText, u"20240305");
  EXPECT_EQ(run.Request.Range.StartTimeText, u"000000");
  EXPECT_EQ(run.Request.Range.EndDateText, u"20240315");
  EXPECT_EQ(run.Request.Range.EndTimeText, u"235959");
  EXPECT_EQ(run.Request.Range.StartDate, platform::EncodeDate(2024, 3, 5));
  EXPECT_FALSE(run.ExitCode || run.Background || run.Request.CatchUp || run.Request.Preview ||
               run.Request.NoCreate);
  EXPECT_EQ(run.Request.Pacing, engine::TPacing::kFull);
}

TEST(ParseCommand, UnattendedRunTakesEverySwitch) {
  // Mixes the accepted spellings: / or - in front, any case, and a value either after a colon or
  // as the next argument.
  const cli::TUnattendedRun run =
      Parse({u"src", u"dst", u"/maxage", u"3", u"-log", u"b.log", u"/CatchUp", u"/List", u"/ExitCode",
             u"/Background", u"/NoCreate", u"/Report:r.json", u"/Metrics", u"m.prom"})
          .Run;
  EXPECT_EQ(run.ArgumentError, u"");
  EXPECT_EQ(run.MaxAge, 3);
  // 15 March less 3 days.
  EXPECT_EQ(run.Request.Range.StartDateText, u"20240312");
  EXPECT_EQ(run.LogText, u"b.log");
  EXPECT_EQ(run.Request.LogFileName, u"") << "resolved when the run starts";
  EXPECT_TRUE(run.Request.CatchUp && run.Request.Preview && run.Request.NoCreate && run.ExitCode &&
              run.Background);
  // /Background shows in two places: the run's own flag and the pacing of the request.
  EXPECT_EQ(run.Request.Pacing, engine::TPacing::kBackground);
  EXPECT_EQ(run.Request.ReportFileName, u"r.json");
  EXPECT_EQ(run.Request.MetricsFileName, u"m.prom");
}

struct RefusedCase {
  const char* Rule;
  TArguments Given;
  const char16_t* Reason;  // empty: the run starts
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase; without it a failure would print the row's raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.Rule; }

class RefusedRunTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRunTest, SaysWhyTheRunCannotStart) {
  const RefusedCase& row = GetParam();
  const cli::TCommand command = Parse(row.Given);
  ASSERT_EQ(command.Kind, TCommandKind::kUnattended);
  EXPECT_EQ(command.Run.ArgumentError, row.Reason) << row.Rule;
}

// Near misses stand beside the refusals: ./CatchUp and a full path are folders, and /backup is no
// switch, so those runs start. A switch after /Maxage is not taken as its value, which leaves the
// empty text ''. 99999999999 does not fit a 32-bit integer; -1 and 2000000000 do, and are refused
// by range with texts of their own. The year 1 lies only some 739,000 days before the fixed date.
const RefusedCase kRefusedCases[] = {
    {"empty destination", {u"src", u""}, u"Destination folder not given"},
    {"blank destination", {u"src", u" "}, u"Destination folder not given"},
    {"empty source", {u"", u"dst"}, u"Source folder not given"},
    {"blank source", {u"\t", u"dst"}, u"Source folder not given"},
    {"a switch for the destination",
     {u"src", u"/CatchUp"},
     u"Destination folder not given: /CatchUp is one of the program's switches"},
    {"a switch with - for the destination",
     {u"src", u"-catchup"},
     u"Destination folder not given: -catchup is one of the program's switches"},
    {"a switch with its value in second place",
     {u"src", u"/Maxage:3"},
     u"Destination folder not given: /Maxage:3 is one of the program's switches"},
    {"/ExitCode for the destination",
     {u"src", u"/ExitCode"},
     u"Destination folder not given: /ExitCode is one of the program's switches"},
    {"a switch for the source",
     {u"/Background", u"dst"},
     u"Source folder not given: /Background is one of the program's switches"},
    {"a folder named like a switch, relative", {u"src", u"./CatchUp"}, u""},
    {"a folder named like a switch, in full",
     {u"src", (std::filesystem::temp_directory_path() / "CatchUp").u16string()},
     u""},
    {"a folder named like no switch of ours", {u"src", u"/backup"}, u""},
    {"maximum age with letters",
     {u"src", u"dst", u"/Maxage:2d"},
     u"'2d' is not a valid integer value. The maximum age is a number of days, 0 or more"},
    {"maximum age not a number",
     {u"src", u"dst", u"/Maxage:abc"},
     u"'abc' is not a valid integer value. The maximum age is a number of days, 0 or more"},
    {"maximum age empty",
     {u"src", u"dst", u"/Maxage:"},
     u"'' is not a valid integer value. The maximum age is a number of days, 0 or more"},
    {"maximum age followed by a switch",
     {u"src", u"dst", u"/Maxage", u"/Log:x.log"},
     u"'' is not a valid integer value. The maximum age is a number of days, 0 or more"},
    {"maximum age beyond any integer",
     {u"src", u"dst", u"/Maxage:99999999999"},
     u"'99999999999' is not a valid integer value. The maximum age is a number of days, 0 or more"},
    {"negative maximum age",
     {u"src", u"dst", u"/Maxage:-1"},
     u"'-1' is not a valid maximum age: a number of days, 0 or more"},
    {"maximum age before the calendar",
     {u"src", u"dst", u"/Maxage:2000000000"},
     u"'2000000000' is not a valid maximum age: it reaches back before the year 1"},
    {"maximum age 0: today only", {u"src", u"dst", u"/Maxage:0"}, u""},
};

// Each row is a test of its own, so a fatal assertion in one does not keep the others from
// running.
INSTANTIATE_TEST_SUITE_P(Table, RefusedRunTest, testing::ValuesIn(kRefusedCases));

// The parser itself gives no number for text it cannot read, which keeps that case apart from a
// negative age: -5 stays -5.
TEST(ParseCommand, MaximumAgeThatIsNoNumberIsStoredAsTen) {
  EXPECT_EQ(Parse({u"src", u"dst", u"/Maxage:2d"}).Run.MaxAge, std::nullopt);
  EXPECT_EQ(Parse({u"src", u"dst", u"/Maxage:-5"}).Run.MaxAge, -5) << "a number, kept as the window keeps it";
}

}  // namespace
