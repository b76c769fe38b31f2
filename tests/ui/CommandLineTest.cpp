// The command line: which argument is a switch, what value it carries, and
// what one, two or more arguments do to the window.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLineEdit>

#include <ostream>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Path.h"
#include "platform/Registry.h"

namespace {

struct SwitchCase {
  const char* Rule;
  QStringList Arguments;
  const char16_t* Name;
  bool Found;
  const char16_t* Value;
};

void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.Rule; }

class FindSwitchTest : public UiTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(FindSwitchTest, MatchesAndTakesTheValue) {
  const SwitchCase& row = GetParam();
  auto window = NewWindow(row.Arguments);
  std::u16string value = u"stale";
  EXPECT_EQ(window->FindSwitch(row.Name, value), row.Found) << row.Rule;
  EXPECT_EQ(QString::fromStdU16String(value), QString::fromStdU16String(row.Value)) << row.Rule;
}

const SwitchCase kSwitchCases[] = {
    {"value after the colon", {"/Maxage:20"}, u"Maxage", true, u"20"},
    {"value glued to the name", {"/Maxage20"}, u"Maxage", true, u"20"},
    {"only a colon is removed", {"/Maxage=20"}, u"Maxage", true, u"=20"},
    {"only one colon is removed", {"/Log::x"}, u"Log", true, u":x"},
    {"letters in either case", {"-MAXAGE:7"}, u"Maxage", true, u"7"},
    {"value in the next argument", {"/maxage", "3"}, u"Maxage", true, u"3"},
    {"next argument that is a switch is no value", {"/Maxage", "/Log:x.log"}, u"Maxage", true, u""},
    {"next argument beginning with - is no value", {"/Maxage", "-log"}, u"Maxage", true, u""},
    {"empty next argument is taken", {"/Maxage", "", "x"}, u"Maxage", true, u""},
    {"switch as last argument", {"a", "/Maxage"}, u"Maxage", true, u""},
    {"prefix match", {"/Logfile"}, u"Log", true, u"file"},
    {"shorter argument never matches", {"/Lo"}, u"Log", false, u""},
    {"no switch character", {"Maxage:3"}, u"Maxage", false, u""},
    {"first match wins", {"/Log:a", "/Log:b"}, u"Log", true, u"a"},
    {"absolute path after the colon", {"/Log:/var/log/b.log"}, u"Log", true, u"/var/log/b.log"},
    {"absolute path as next argument", {"/Log", "/var/log/b.log"}, u"Log", true, u"/var/log/b.log"},
    {"a folder path is no switch", {"/Logs/rec"}, u"Log", false, u""},
    {"a folder path is passed over", {"/data/rec", "/dt/x", "/Log:y"}, u"Log", true, u"y"},
    {"folder path with a colon after a slash", {"/dt/a:b"}, u"dt", false, u""},
    {"- switch with a path value", {"-Log", "/Logs/rec"}, u"Log", true, u"/Logs/rec"},
    {"question mark", {"-?"}, u"?", true, u""},
    {"Help is not h", {"/h"}, u"Help", false, u""},
};

INSTANTIATE_TEST_SUITE_P(Table, FindSwitchTest, testing::ValuesIn(kSwitchCases));

struct SingleArgumentCase {
  const char* Rule;
  QStringList Arguments;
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
    platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Velqor, Inc.\\Tarnivox Backup", true));
    registry.WriteInteger(u"Maximum Days", 10);
    for (const char16_t* name : {u"Start Date", u"Start Time", u"End Date", u"End Time"})
      registry.WriteDateTime(name, 45000.0);
    registry.WriteBool(u"Use Date/Time", row.StoredUseDateTime);
  }
  auto window = NewWindow(row.Arguments);
  window->show();
  QCoreApplication::processEvents();

  EXPECT_EQ(presenter.HelpShown, row.HelpShown ? 1 : 0) << row.Rule;
  EXPECT_EQ(window->Closed(), row.HelpShown) << row.Rule;
  EXPECT_EQ(!window->PnlDateTime->isHidden(), row.PanelShown) << row.Rule;
  EXPECT_EQ(window->CbxUseDateTime->isChecked(), row.UseDateTime) << row.Rule;
  EXPECT_FALSE(window->Unattended) << row.Rule;
  if (!row.HelpShown) {
    EXPECT_EQ(window->frameGeometry().width(), 610) << row.Rule << ": as wide as allowed, frame included";
  }
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Tarnivox Backup  v "))) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Texts().join('|').toStdString();
}

const SingleArgumentCase kSingleArgumentCases[] = {
    {"no arguments clear the box", {}, true, false, false, false},
    {"/?", {"/?"}, false, true, false, false},
    {"-?", {"-?"}, false, true, false, false},
    {"/help", {"/help"}, false, true, false, false},
    {"-HELP", {"-HELP"}, false, true, false, false},
    {"/Helpme", {"/Helpme"}, false, true, false, false},
    {"/h is no help", {"/h"}, false, false, false, false},
    {"/DT keeps the stored box", {"/DT"}, true, false, true, true},
    {"-mg", {"-mg"}, false, false, true, false},
    {"/dtx", {"/dtx"}, true, false, true, true},
    {"a folder path is ignored", {"/data/rec"}, true, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SingleArgumentTest, testing::ValuesIn(kSingleArgumentCases));

class UnattendedTest : public UiTest {};

TEST_F(UnattendedTest, RunsTheBackupStoresTheFieldsAndCloses) {
  const QString source = MakeSourceTree();
  const QString destination = Path("dst");
  const QString log = Path("logs/run.log");
  auto window = NewWindow({source, destination, "/Maxage:1", "/dt", "/Log:" + log});
  window->show();
  QCoreApplication::processEvents();

  EXPECT_TRUE(window->Closed());
  EXPECT_TRUE(window->Unattended);
  EXPECT_EQ(window->CopyThread, nullptr);
  EXPECT_EQ(window->BEdtSourcePath->text(), source);
  EXPECT_EQ(window->BEdtDestinationPath->text(), destination);
  EXPECT_EQ(window->EdtMaxAge->text(), "1");
  EXPECT_EQ(window->BEdtLogFile->text(), log);
  EXPECT_TRUE(window->PnlDateTime->isHidden()) << "/dt has no effect with two arguments";
  // Maximum age 1 on 15 March: the 14th and the 15th, not the 10th.
  EXPECT_TRUE(QFile::exists(destination + "/Chan1/20240314/093000.wav"));
  EXPECT_TRUE(QFile::exists(destination + "/Chan2/20240315/093000.wav"));
  EXPECT_FALSE(QFile::exists(destination + "/Chan1/20240310/093000.wav"));
  EXPECT_TRUE(QFile::exists(log));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Texts().join('|').toStdString();

  const QString stored = ReadSettingsFile();
  EXPECT_TRUE(stored.contains("\"Source Path\"=\"" + source + "\"")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("\"Maximum Days\"=dword:00000001")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("\"Log File\"=\"" + log + "\"")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("\"Use Date/Time\"=dword:00000000")) << stored.toStdString();
}

TEST_F(UnattendedTest, DefaultsToMaximumAgeTenAndNoLog) {
  auto window = NewWindow({Path("missing"), Path("dst")});
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->Closed());
  EXPECT_EQ(window->EdtMaxAge->text(), "10");
  EXPECT_EQ(window->BEdtLogFile->text(), "");
  EXPECT_EQ(window->StartDateText, u"20240305");
}

TEST_F(UnattendedTest, SwitchValuesFromTheNextArgumentAndABareLogName) {
  const QString bareLog = QStringLiteral("tvx-ui-unattended-%1.log").arg(QCoreApplication::applicationPid());
  const QString expectedLog = QString::fromStdU16String(platform::ExecutableFolder()) + bareLog;
  auto window = NewWindow({MakeSourceTree(), Path("dst"), "/maxage", "3", "-log", bareLog});
  QCoreApplication::processEvents();
  EXPECT_EQ(window->EdtMaxAge->text(), "3");
  EXPECT_EQ(window->BEdtLogFile->text(), bareLog);
  EXPECT_TRUE(QFile::exists(expectedLog)) << "a bare log name goes to the executable's folder";
  QFile::remove(expectedLog);
}

TEST_F(UnattendedTest, SecondArgumentIsTheDestinationEvenWhenItLooksLikeASwitch) {
  auto window = NewWindow({Path("missing"), "/Maxage:5"});
  QCoreApplication::processEvents();
  EXPECT_EQ(window->BEdtDestinationPath->text(), "/Maxage:5");
  EXPECT_EQ(window->EdtMaxAge->text(), "5");
}

TEST_F(UnattendedTest, NegativeMaximumAgeIsKeptAndStartsAfterToday) {
  auto window = NewWindow({Path("missing"), Path("dst"), "/Maxage:-5"});
  QCoreApplication::processEvents();
  EXPECT_EQ(window->EdtMaxAge->text(), "-5");
  EXPECT_EQ(window->StartDateText, u"20240320");
  EXPECT_EQ(window->EndDateText, u"20240315");
}

struct NoNumberCase {
  const char* Rule;
  QStringList Switches;
  QString Log;
};

void PrintTo(const NoNumberCase& row, std::ostream* out) { *out << row.Rule; }

class UnattendedWithoutNumberTest : public UiTest, public testing::WithParamInterface<NoNumberCase> {};

TEST_P(UnattendedWithoutNumberTest, ShowsTheConversionErrorAndRunsNothing) {
  const NoNumberCase& row = GetParam();
  auto window = NewWindow(QStringList{MakeSourceTree(), Path("dst")} + row.Switches);
  window->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(presenter.Texts(), QStringList{"'' is not a valid integer value."}) << row.Rule;
  EXPECT_EQ(presenter.Messages.front().Kind, Dialogs::MessageKind::Error);
  EXPECT_EQ(window->BEdtLogFile->text(), row.Log) << row.Rule;
  EXPECT_FALSE(QFile::exists(Path("dst"))) << row.Rule;
  EXPECT_TRUE(window->Unattended) << row.Rule;
  EXPECT_FALSE(window->Closed()) << "with a display the window waits for the user";
}

const NoNumberCase kNoNumberCases[] = {
    {"empty value after the colon", {"/Maxage:"}, ""},
    {"next argument is a switch", {"/Maxage", "/Log:x.log"}, "x.log"},
};

INSTANTIATE_TEST_SUITE_P(Table, UnattendedWithoutNumberTest, testing::ValuesIn(kNoNumberCases));

}  // namespace
