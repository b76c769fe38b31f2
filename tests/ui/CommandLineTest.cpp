// The command line: which argument is a switch, what value it carries, and
// what one, two or more arguments do to the window.

#include <ostream>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

using Arguments = std::vector<std::u16string>;

// One row of the FindSwitch tables: the arguments the window is given, the switch name to look
// for, and the expected result and output text. Value must point at a string even where Found is
// false, because the test compares it with a std::u16string.
struct SwitchCase {
  const char* Rule;
  Arguments Given;
  const char16_t* Name;
  bool Found;
  const char16_t* Value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SwitchCase. A failing row is then shown by its rule instead of as raw bytes.
void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.Rule; }

class FindSwitchTest : public UiTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(FindSwitchTest, MatchesAndTakesTheValue) {
  const SwitchCase& row = GetParam();
  auto window = NewWindow(row.Given);
  // A non-empty start value makes the rows expecting u"" meaningful: FindSwitch has to overwrite
  // the output both when the switch has no value and when it is not found.
  std::u16string value = u"stale";
  EXPECT_EQ((*window)->FindSwitch(row.Name, value), row.Found) << row.Rule;
  EXPECT_EQ(value, row.Value) << row.Rule;
}

// Whatever follows the matched name is the value, less one leading colon. "/Maxage:20" leaves
// ":20" after the name and so yields "20", while "/Log::x" leaves "::x" and yields ":x". Only when
// nothing follows the name does the next argument count, and then not if it is itself a switch.
const SwitchCase kSwitchCases[] = {
    {"value after the colon", {u"/Maxage:20"}, u"Maxage", true, u"20"},
    {"value glued to the name", {u"/Maxage20"}, u"Maxage", true, u"20"},
    {"only a colon is removed", {u"/Maxage=20"}, u"Maxage", true, u"=20"},
    {"only one colon is removed", {u"/Log::x"}, u"Log", true, u":x"},
    {"letters in either case", {u"-MAXAGE:7"}, u"Maxage", true, u"7"},
    {"value in the next argument", {u"/maxage", u"3"}, u"Maxage", true, u"3"},
    {"next argument that is a switch is no value", {u"/Maxage", u"/Log:x.log"}, u"Maxage", true, u""},
    {"next argument beginning with - is no value", {u"/Maxage", u"-log"}, u"Maxage", true, u""},
    {"empty next argument is taken", {u"/Maxage", u"", u"x"}, u"Maxage", true, u""},
    {"switch as last argument", {u"a", u"/Maxage"}, u"Maxage", true, u""},
    {"prefix match", {u"/Logfile"}, u"Log", true, u"file"},
    {"shorter argument never matches", {u"/Lo"}, u"Log", false, u""},
    {"no switch character", {u"Maxage:3"}, u"Maxage", false, u""},
    {"first match wins", {u"/Log:a", u"/Log:b"}, u"Log", true, u"a"},
    {"absolute path after the colon", {u"/Log:/var/log/b.log"}, u"Log", true, u"/var/log/b.log"},
    {"question mark", {u"-?"}, u"?", true, u""},
    {"Help is not h", {u"/h"}, u"Help", false, u""},
};

INSTANTIATE_TEST_SUITE_P(Table, FindSwitchTest, testing::ValuesIn(kSwitchCases));

// Where "/" is the path separator, an absolute path is no switch.
const SwitchCase kSlashPathCases[] = {
    {"absolute path as next argument", {u"/Log", u"/var/log/b.log"}, u"Log", true, u"/var/log/b.log"},
    {"a folder path is no switch", {u"/Logs/rec"}, u"Log", false, u""},
    {"a folder path is passed over", {u"/data/rec", u"/dt/x", u"/Log:y"}, u"Log", true, u"y"},
    {"folder path with a colon after a slash", {u"/dt/a:b"}, u"dt", false, u""},
    {"- switch with a path value", {u"-Log", u"/Logs/rec"}, u"Log", true, u"/Logs/rec"},
};

// A separate fixture lets the rows that depend on "/" as path separator be skipped as a group,
// while the general table runs on every platform.
class FindSwitchBesidePathsTest : public FindSwitchTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so neither the base SetUp nor the test body runs. GoogleTest
    // still calls TearDown afterwards.
    if (platform::PathDelimiter() != u'/')
      GTEST_SKIP() << "paths do not begin with the switch character here";
    FindSwitchTest::SetUp();
  }
};

// The body is repeated because a TEST_P belongs to the fixture it names; instantiating the derived
// fixture would not run the tests written for FindSwitchTest.
TEST_P(FindSwitchBesidePathsTest, MatchesAndTakesTheValue) {
  const SwitchCase& row = GetParam();
  auto window = NewWindow(row.Given);
  std::u16string value = u"stale";
  EXPECT_EQ((*window)->FindSwitch(row.Name, value), row.Found) << row.Rule;
  EXPECT_EQ(value, row.Value) << row.Rule;
}

// A second slash turns an argument into a path unless a colon comes first: "/dt/a:b" is no switch,
// yet "/Log:/var/log/b.log" in the general table is one. Such a path can therefore serve as the
// value of the switch before it.
INSTANTIATE_TEST_SUITE_P(Table, FindSwitchBesidePathsTest, testing::ValuesIn(kSlashPathCases));

struct SingleArgumentCase {
  const char* Rule;
  Arguments Given;
  // Written to the store before the window starts; the three fields below are the expected
  // outcome.
  bool StoredUseDateTime;
  bool HelpShown;
  bool PanelShown;
  bool UseDateTime;
};

void PrintTo(const SingleArgumentCase& row, std::ostream* out) { *out << row.Rule; }

class SingleArgumentTest : public UiTest, public testing::WithParamInterface<SingleArgumentCase> {};

TEST_P(SingleArgumentTest, ChoosesHelpPanelOrPlainStart) {
  const SingleArgumentCase& row = GetParam();
  {
    // The enclosing block releases this store handle before the window starts and reads the
    // settings.
    auto store = Store();
    store->WriteInteger(u"Maximum Days", 10);
    for (const char16_t* name : {u"Start Date", u"Start Time", u"End Date", u"End Time"})
      store->WriteDateTime(name, 45000.0);
    // Storing true matters in the rows that expect false: they prove that a plain start clears the
    // box and does not merely find it clear.
    store->WriteBool(u"Use Date/Time", row.StoredUseDateTime);
  }
  auto window = StartedWindow(row.Given);

  // HelpShown in the presenter is a count, so this also catches help being shown twice.
  EXPECT_EQ(presenter.HelpShown, row.HelpShown ? 1 : 0) << row.Rule;
  EXPECT_EQ((*window)->Closed(), row.HelpShown) << row.Rule;
  EXPECT_EQ(window->View.PanelVisible, row.PanelShown) << row.Rule;
  EXPECT_EQ(window->View.Checked[TControl::CbxUseDateTime], row.UseDateTime) << row.Rule;
  EXPECT_FALSE((*window)->Unattended) << row.Rule;
  if (!row.HelpShown) {
    EXPECT_TRUE(window->View.Widened) << row.Rule << ": as wide as allowed";
  }
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test. The version text that follows may change freely.
  EXPECT_EQ(window->View.Caption.rfind(u"Tarnivox Backup  v ", 0), 0u) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

// Matching by prefix shows here too: "/Helpme" opens help and "/dtx" acts like "/DT". "/h" is
// shorter than the name, so it leads to a plain start.
const SingleArgumentCase kSingleArgumentCases[] = {
    {"no arguments clear the box", {}, true, false, false, false},
    {"/?", {u"/?"}, false, true, false, false},
    {"-?", {u"-?"}, false, true, false, false},
    {"/help", {u"/help"}, false, true, false, false},
    {"-HELP", {u"-HELP"}, false, true, false, false},
    {"/Helpme", {u"/Helpme"}, false, true, false, false},
    {"/h is no help", {u"/h"}, false, false, false, false},
    {"/DT keeps the stored box", {u"/DT"}, true, false, true, true},
    {"-mg", {u"-mg"}, false, false, true, false},
    {"/dtx", {u"/dtx"}, true, false, true, true},
    {"a folder path is ignored", {u"/data/rec"}, true, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SingleArgumentTest, testing::ValuesIn(kSingleArgumentCases));

class UnattendedTest : public UiTest {
 protected:
  // Only the relative part has its slashes turned into the platform's separator; the folder is
  // used as it was passed in.
  std::u16string Below(const std::u16string& folder, const std::u16string& relative) const {
    return (std::filesystem::path(folder) / std::filesystem::path(relative).make_preferred()).u16string();
  }
};

TEST_F(UnattendedTest, RunsTheBackupStoresTheFieldsAndCloses) {
  const std::u16string source = MakeSourceTree();
  const std::u16string destination = Path(u"dst");
  const std::u16string log = Path(u"logs/run.log");
  auto window = StartedWindow({source, destination, u"/Maxage:1", u"/dt", u"/Log:" + log});

  EXPECT_TRUE((*window)->Closed());
  EXPECT_TRUE((*window)->Unattended);
  EXPECT_TRUE(window->View.Minimized);
  // The copy thread must be gone by now, otherwise the file checks below could run while copying
  // is still under way.
  EXPECT_EQ((*window)->CopyThread, nullptr);
  EXPECT_EQ(window->View.Texts[TControl::BEdtSourcePath], source);
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], destination);
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"1");
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], log);
  EXPECT_FALSE(window->View.PanelVisible) << "/dt has no effect with two arguments";
  // Maximum age 1 on 15 March: the 14th and the 15th, not the 10th.
  EXPECT_TRUE(Exists(Below(destination, u"Chan1/20240314/093000.wav")));
  EXPECT_TRUE(Exists(Below(destination, u"Chan2/20240315/093000.wav")));
  EXPECT_FALSE(Exists(Below(destination, u"Chan1/20240310/093000.wav")));
  EXPECT_TRUE(Exists(log));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();

  EXPECT_EQ(StoredString(u"Source Path"), source);
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 1);
  EXPECT_EQ(StoredString(u"Log File"), log);
  // The ignored "/dt" must not leak into the settings either: the box is stored as off.
  EXPECT_EQ(StoredInteger(u"Use Date/Time"), 0);
}

// With no "/Maxage" the age is 10, and 15 March less 10 days gives the start date 20240305. The
// source folder is never created here, and the window must still close.
TEST_F(UnattendedTest, DefaultsToMaximumAgeTenAndNoLog) {
  auto window = StartedWindow({Path(u"missing"), Path(u"dst")});
  EXPECT_TRUE((*window)->Closed());
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"10");
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], u"");
  EXPECT_EQ((*window)->StartDateText, u"20240305");
}

TEST_F(UnattendedTest, SwitchValuesFromTheNextArgumentAndABareLogName) {
  // Naming the log after the test's own folder keeps it apart from other files in the executable's
  // folder.
  const std::u16string bareLog = Folder().filename().u16string() + u".log";
  // ExecutableFolder has to end with a separator, since the name is appended directly.
  const std::u16string expectedLog = platform::ExecutableFolder() + bareLog;
  auto window = StartedWindow({MakeSourceTree(), Path(u"dst"), u"/maxage", u"3", u"-log", bareLog});
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"3");
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], bareLog);
  EXPECT_TRUE(Exists(expectedLog)) << "a bare log name goes to the executable's folder";
  // The log lies beside the executable, so it is removed by hand. The checks above are EXPECTs,
  // which do not end the test on failure, so this line is still reached.
  std::filesystem::remove(std::filesystem::path(expectedLog));
}

// The same argument is read twice: by position as the destination, and again in the switch search,
// which covers the second argument as well.
TEST_F(UnattendedTest, SecondArgumentIsTheDestinationEvenWhenItLooksLikeASwitch) {
  auto window = StartedWindow({Path(u"missing"), u"/Maxage:5"});
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"/Maxage:5");
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"5");
}

// Subtracting -5 days from 15 March gives 20 March, while the end date stays on the 15th. The sign
// is neither dropped nor clamped, and the range ends before it starts.
TEST_F(UnattendedTest, NegativeMaximumAgeIsKeptAndStartsAfterToday) {
  auto window = StartedWindow({Path(u"missing"), Path(u"dst"), u"/Maxage:-5"});
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"-5");
  EXPECT_EQ((*window)->StartDateText, u"20240320");
  EXPECT_EQ((*window)->EndDateText, u"20240315");
}

struct NoNumberCase {
  const char* Rule;
  Arguments Switches;
  // Expected text of the log field, which is filled in even though the age cannot be converted.
  std::u16string Log;
};

void PrintTo(const NoNumberCase& row, std::ostream* out) { *out << row.Rule; }

class UnattendedWithoutNumberTest : public UiTest, public testing::WithParamInterface<NoNumberCase> {};

// A switch that is present but has no value is not the same as a missing one: the default of 10 is
// not used, the empty text reaches the number conversion, and that fails.
TEST_P(UnattendedWithoutNumberTest, ShowsTheConversionErrorAndRunsNothing) {
  const NoNumberCase& row = GetParam();
  Arguments arguments{MakeSourceTree(), Path(u"dst")};
  arguments.insert(arguments.end(), row.Switches.begin(), row.Switches.end());
  auto window = StartedWindow(arguments);
  // Comparing the whole list demands exactly one message, not just that this one is among them.
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"'' is not a valid integer value."}) << row.Rule;
  EXPECT_EQ(presenter.Messages.front().Kind, ui::TMessageKind::Error);
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], row.Log) << row.Rule;
  // The source tree does exist, so a missing destination shows that copying never began.
  EXPECT_FALSE(Exists(Path(u"dst"))) << row.Rule;
  EXPECT_TRUE((*window)->Unattended) << row.Rule;
  EXPECT_FALSE((*window)->Closed()) << "with a display the window waits for the user";
}

// In the second row "/Log:x.log" is refused as the value of "/Maxage" but still works as a switch
// of its own, hence an empty age beside the log name "x.log".
const NoNumberCase kNoNumberCases[] = {
    {"empty value after the colon", {u"/Maxage:"}, u""},
    {"next argument is a switch", {u"/Maxage", u"/Log:x.log"}, u"x.log"},
};

INSTANTIATE_TEST_SUITE_P(Table, UnattendedWithoutNumberTest, testing::ValuesIn(kNoNumberCases));

}  // namespace
