// The settings store: first start, the round trip of all nine values with
// their stored forms, and the failure rules of the load and the save.

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QTimeEdit>

#include <functional>
#include <optional>
#include <ostream>

#include "UiTestSupport.h"
#include "platform/Registry.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

constexpr std::u16string_view kKey = u"Software\\Velqor, Inc.\\Tarnivox Backup";

class SettingsStoreTest : public UiTest {
 protected:
  // Writes the settings file by hand: the header, the key and the lines given.
  void WriteSettings(const QString& valueLines) {
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Velqor, Inc.\\Tarnivox Backup]\n" +
                valueLines + "\n")
                   .toUtf8());
  }

  // The loaded pickers are seen only in date/time mode; with the panel
  // hidden the start-up resets them to the maximum-age range.
  std::unique_ptr<TFrmMain> LoadedWindow(bool panelShown) {
    auto window = StartedWindow();
    window->PnlDateTime->setVisible(panelShown);
    window->LoadSettings();
    return window;
  }
};

TEST_F(SettingsStoreTest, FirstStartCreatesTheKeyAndEmptiesTheFields) {
  auto window = StartedWindow();
  EXPECT_EQ(window->BEdtSourcePath->text(), "");
  EXPECT_EQ(window->BEdtDestinationPath->text(), "");
  EXPECT_EQ(window->BEdtLogFile->text(), "") << "the stored empty text replaces the initial log path";
  EXPECT_EQ(window->EdtMaxAge->text(), "10");
  EXPECT_FALSE(window->CbxUseDateTime->isChecked());
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Texts().join('|').toStdString();
  EXPECT_TRUE(QFile::exists(SettingsFile()));
}

TEST_F(SettingsStoreTest, AllNineValuesRoundTripInTheirStoredForms) {
  {
    auto window = StartedWindow();
    window->BEdtSourcePath->setText("/data/rec \"Ä\"");
    window->BEdtDestinationPath->setText("/backup\\x");
    window->EdtMaxAge->setText("-1");
    window->BEdtLogFile->setText("");
    SetPickerDate(*window->DtpStartDate, EncodeDate(2024, 1, 1));
    SetPickerTime(*window->DtpStartTime, 0.5);
    SetPickerDate(*window->DtpEndDate, EncodeDate(2024, 1, 2));
    SetPickerTime(*window->DtpEndTime, EncodeTime(23, 59, 59));
    window->CbxUseDateTime->setChecked(true);
    window->SaveSettings();
  }
  const QString stored = ReadSettingsFile();
  for (const char* line : {
           "\"Source Path\"=\"/data/rec \\\"Ä\\\"\"",
           "\"Destination Path\"=\"/backup\\\\x\"",
           "\"Maximum Days\"=dword:ffffffff",
           "\"Log File\"=\"\"",
           "\"Start Date\"=hex:00,00,00,00,80,1d,e6,40",  // 45292
           "\"Start Time\"=hex:00,00,00,00,00,00,e0,3f",  // 0.5
           "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40",    // 45293
           "\"Use Date/Time\"=dword:00000001",
       })
    EXPECT_TRUE(stored.contains(QString::fromUtf8(line))) << line << "\n" << stored.toStdString();

  auto window = LoadedWindow(true);
  EXPECT_EQ(window->BEdtSourcePath->text(), "/data/rec \"Ä\"");
  EXPECT_EQ(window->BEdtDestinationPath->text(), "/backup\\x");
  EXPECT_EQ(window->EdtMaxAge->text(), "-1");
  EXPECT_EQ(window->BEdtLogFile->text(), "");
  EXPECT_EQ(PickerDate(*window->DtpStartDate), EncodeDate(2024, 1, 1));
  EXPECT_EQ(PickerTime(*window->DtpStartTime), 0.5);
  EXPECT_EQ(PickerDate(*window->DtpEndDate), EncodeDate(2024, 1, 2));
  EXPECT_EQ(window->EndTimeText, u"235959");
  EXPECT_TRUE(window->CbxUseDateTime->isChecked());
  EXPECT_FALSE(window->EdtMaxAge->isEnabled()) << "the box's rule ran when the load ticked it";
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Texts().join('|').toStdString();
}

TEST_F(SettingsStoreTest, MaximumAgeThatIsNoNumberIsStoredAsTen) {
  for (const QString& text : {QString(""), QString("abc")}) {
    auto window = StartedWindow();
    window->EdtMaxAge->setText(text);
    window->SaveSettings();
    EXPECT_TRUE(ReadSettingsFile().contains("\"Maximum Days\"=dword:0000000a")) << text.toStdString();
  }
}

TEST_F(SettingsStoreTest, WrongTypedTextEndsTheLoadAndTheStartUp) {
  WriteSettings(
      "\"Source Path\"=dword:00000001\n"
      "\"Destination Path\"=\"/dst\"\n"
      "\"Maximum Days\"=dword:00000003\n");
  auto window = StartedWindow({"/src", "/dst2"});
  EXPECT_EQ(presenter.Texts(),
            (QStringList{"Invalid data type for 'Source Path'", "'' is not a valid integer value."}));
  EXPECT_EQ(window->BEdtDestinationPath->text(), "");
  EXPECT_EQ(window->EdtMaxAge->text(), "");
  EXPECT_EQ(window->BEdtLogFile->text(), "C:\\Logs\\AudioBackup.log");
  EXPECT_FALSE(window->Unattended) << "the command line is skipped";
  EXPECT_FALSE(window->Closed());
}

struct LoadCase {
  const char* Rule;
  const char* Lines;
  const char* MaxAge;
  bool UseDateTime;
};

void PrintTo(const LoadCase& row, std::ostream* out) { *out << row.Rule; }

class SettingsLoadTest : public SettingsStoreTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, AbsorbsMissingAndMalformedValuesSilently) {
  const LoadCase& row = GetParam();
  WriteSettings(QString::fromUtf8(row.Lines));
  auto window = LoadedWindow(false);
  EXPECT_EQ(window->EdtMaxAge->text(), row.MaxAge) << row.Rule;
  EXPECT_EQ(window->CbxUseDateTime->isChecked(), row.UseDateTime) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << row.Rule << presenter.Texts().join('|').toStdString();
}

#define DATE_GROUP                               \
  "\"Start Date\"=hex:00,00,00,00,80,1d,e6,40\n" \
  "\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n" \
  "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40\n"   \
  "\"End Time\"=hex:00,00,00,00,00,00,e0,3f\n"

const LoadCase kLoadCases[] = {
    {"missing maximum age", "\"Source Path\"=\"/a\"\n", "10", false},
    {"maximum age as text", "\"Maximum Days\"=\"5\"\n", "10", false},
    {"maximum age of eight bytes", "\"Maximum Days\"=hex:01,00,00,00,00,00,00,00\n", "10", false},
    {"all bits set", "\"Maximum Days\"=dword:ffffffff\n", "-1", false},
    {"a cut-off line", "\"Log File\"=\"/x\"\n\"Maximum Days\"=dwo", "10", false},
    {"use date/time non-zero",
     "\"Maximum Days\"=dword:00000002\n" DATE_GROUP "\"Use Date/Time\"=dword:00000007\n", "2", true},
    {"use date/time zero", DATE_GROUP "\"Use Date/Time\"=dword:00000000\n", "10", false},
    {"group ends at a missing end time",
     "\"Start Date\"=hex:00,00,00,00,80,1d,e6,40\n\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40\n\"Use Date/Time\"=dword:00000001\n",
     "10", false},
    {"group ends at a date of the wrong size",
     "\"Start Date\"=hex:00,00,00,00,80,1d,e6\n\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40\n\"End Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"Use Date/Time\"=dword:00000001\n",
     "10", false},
    {"group ends at a date that is not a number",
     "\"Start Date\"=hex:00,00,00,00,00,00,f8,7f\n\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40\n\"End Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"Use Date/Time\"=dword:00000001\n",
     "10", false},
    {"garbage lines", "garbage\n\"Maximum Days\"=dword:00000004\n=\n", "4", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsLoadTest, testing::ValuesIn(kLoadCases));

TEST_F(SettingsStoreTest, StoredDateAndTimeSetOnlyTheirOwnPart) {
  {
    platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteDateTime(u"Start Date", EncodeDate(2024, 1, 1) + 0.75);  // carries 18:00
    registry.WriteDateTime(u"Start Time", EncodeDate(2023, 6, 1) + 0.25);  // carries a day
    // Nothing more: the group ends at "End Date".
  }
  auto window = StartedWindow();
  window->PnlDateTime->setVisible(true);
  window->CbxUseDateTime->setChecked(true);
  SetPickerDate(*window->DtpEndDate, EncodeDate(2024, 2, 2));
  window->LoadSettings();
  EXPECT_EQ(PickerDate(*window->DtpStartDate), EncodeDate(2024, 1, 1));
  EXPECT_EQ(PickerTime(*window->DtpStartTime), 0.25);
  EXPECT_EQ(PickerDate(*window->DtpEndDate), EncodeDate(2024, 2, 2)) << "not read after the first failure";
  EXPECT_EQ(window->StartTimeText, u"060000");
}

// Sets or removes an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<QByteArray>& value) {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }
  const char* name_;
  std::optional<QByteArray> old_;
};

// What the start-up leaves in the fields the store fills, and what it said.
std::string LoadedFields(TFrmMain& window, const RecordingPresenter& presenter) {
  return QStringList{window.BEdtSourcePath->text(),
                     window.BEdtDestinationPath->text(),
                     window.EdtMaxAge->text(),
                     window.BEdtLogFile->text(),
                     window.CbxUseDateTime->isChecked() ? "ticked" : "not ticked",
                     "messages: " + presenter.Texts().join('|')}
      .join(" / ")
      .toStdString();
}

// A service account's store may be impossible to make or read. The start-up
// then goes on exactly as a first start does (so that the command line is
// applied), and the save says in the error box why nothing was kept.
TEST_F(SettingsStoreTest, AStoreThatCannotBeMadeStartsAsAFirstStartAndTheSaveSaysSo) {
  std::string firstStart;
  {
    auto window = StartedWindow();
    firstStart = LoadedFields(*window, presenter);
  }
  struct Case {
    const char* Rule;
    const char* ConfigHome;  // none: only HOME, which does not exist
    std::function<void(const QString& configHome)> Arrange;
  };
  const Case cases[] = {
      {"the configuration home is a file", "config-file",
       [this](const QString& configHome) { WriteFile(configHome, "not a folder"); }},
      {"the store is a folder", "config-folder",
       [](const QString& configHome) { QDir().mkpath(configHome + "/tarnivox-backup/settings.reg"); }},
      {"no configuration home and a home that does not exist", nullptr, [](const QString&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    presenter.Messages.clear();
    const QString configHome = c.ConfigHome != nullptr ? Path(c.ConfigHome) : QString();
    c.Arrange(configHome);
    ScopedEnv config("XDG_CONFIG_HOME",
                     c.ConfigHome != nullptr ? std::optional(configHome.toUtf8()) : std::nullopt);
    ScopedEnv home("HOME", Path("missing-home").toUtf8());

    auto window = StartedWindow();
    EXPECT_EQ(LoadedFields(*window, presenter), firstStart);
    window->SaveSettings();
    EXPECT_EQ(presenter.Texts().join('|').toStdString(), "Failed to set data for 'Source Path'");
    EXPECT_FALSE(QFileInfo::exists(Path("missing-home")));
  }
}

}  // namespace
