// The settings store as a file: the stored forms the window's values take in
// it, lines no registry could hold, and a store that can be neither made nor
// read.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

#include "../../UiTestSupport.h"
#include "platform/Text.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

class SettingsFileTest : public UiTest {
 protected:
  std::filesystem::path SettingsFile() const { return Folder() / "config/tarnivox-backup/settings.reg"; }

  // Writes the settings file by hand: the header, the key and the lines given.
  void WriteSettings(const std::string& valueLines) const {
    std::filesystem::create_directories(SettingsFile().parent_path());
    std::ofstream file(SettingsFile(), std::ios::binary | std::ios::trunc);
    file << "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Velqor, Inc.\\Tarnivox Backup]\n"
         << valueLines << "\n";
    ASSERT_TRUE(file.good());
  }

  std::string ReadSettingsFile() const {
    std::ifstream file(SettingsFile(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(SettingsFileTest, ValuesAreStoredInTheirRegistryForms) {
  {
    auto window = StartedWindow();
    window->Type(TControl::BEdtSourcePath, u"/data/rec \"\u00c4\"");
    window->Type(TControl::BEdtDestinationPath, u"/backup\\x");
    window->Type(TControl::EdtMaxAge, u"-1");
    window->Type(TControl::BEdtLogFile, u"");
    (*window)->SetUseDateTime(true);
    (*window)->SetPickerDate(TControl::DtpStartDate, EncodeDate(2024, 1, 1));
    (*window)->SetPickerTime(TControl::DtpStartTime, 0.5);
    (*window)->SetPickerDate(TControl::DtpEndDate, EncodeDate(2024, 1, 2));
    (*window)->SetPickerTime(TControl::DtpEndTime, EncodeTime(23, 59, 59));
    (*window)->SaveSettings();
  }
  const std::string stored = ReadSettingsFile();
  for (const char* line : {
           "\"Source Path\"=\"/data/rec \\\"\xC3\x84\\\"\"",
           "\"Destination Path\"=\"/backup\\\\x\"",
           "\"Maximum Days\"=dword:ffffffff",
           "\"Log File\"=\"\"",
           "\"Start Date\"=hex:00,00,00,00,80,1d,e6,40",  // 45292
           "\"Start Time\"=hex:00,00,00,00,00,00,e0,3f",  // 0.5
           "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40",    // 45293
           "\"Use Date/Time\"=dword:00000001",
       })
    EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;
}

struct FileLoadCase {
  const char* Rule;
  const char* Lines;
  const char16_t* MaxAge;
  bool UseDateTime;
};

void PrintTo(const FileLoadCase& row, std::ostream* out) { *out << row.Rule; }

class SettingsFileLoadTest : public SettingsFileTest, public testing::WithParamInterface<FileLoadCase> {};

TEST_P(SettingsFileLoadTest, AbsorbsMalformedLinesSilently) {
  const FileLoadCase& row = GetParam();
  WriteSettings(row.Lines);
  auto window = StartedWindow();
  (*window)->LoadSettings();
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], row.MaxAge) << row.Rule;
  EXPECT_EQ(window->View.Checked[TControl::CbxUseDateTime], row.UseDateTime) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << row.Rule << presenter.Joined();
}

const FileLoadCase kFileLoadCases[] = {
    {"a cut-off line", "\"Log File\"=\"/x\"\n\"Maximum Days\"=dwo", u"10", false},
    {"group ends at a date of the wrong size",
     "\"Start Date\"=hex:00,00,00,00,80,1d,e6\n\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"End Date\"=hex:00,00,00,00,a0,1d,e6,40\n\"End Time\"=hex:00,00,00,00,00,00,e0,3f\n"
     "\"Use Date/Time\"=dword:00000001\n",
     u"10", false},
    {"garbage lines", "garbage\n\"Maximum Days\"=dword:00000004\n=\n", u"4", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileLoadTest, testing::ValuesIn(kFileLoadCases));

// Sets or removes an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

// What the start-up leaves in the fields the store fills, and what it said.
std::string LoadedFields(TestWindow& window, const RecordingPresenter& presenter) {
  std::string fields;
  for (TControl edit :
       {TControl::BEdtSourcePath, TControl::BEdtDestinationPath, TControl::EdtMaxAge, TControl::BEdtLogFile})
    fields += platform::ToNative(window.View.Texts[edit]) + " / ";
  return fields + (window.View.Checked[TControl::CbxUseDateTime] ? "ticked" : "not ticked") +
         " / messages: " + presenter.Joined();
}

// A service account's store may be impossible to make or read. The start-up
// then goes on exactly as a first start does (so that the command line is
// applied), and the save says in the error box why nothing was kept.
TEST_F(SettingsFileTest, AStoreThatCannotBeMadeStartsAsAFirstStartAndTheSaveSaysSo) {
  std::string firstStart;
  {
    auto window = StartedWindow();
    firstStart = LoadedFields(*window, presenter);
  }
  struct Case {
    const char* Rule;
    const char* ConfigHome;  // none: only HOME, which does not exist
    std::function<void(const std::filesystem::path& configHome)> Arrange;
  };
  const Case cases[] = {
      {"the configuration home is a file", "config-file",
       [](const std::filesystem::path& configHome) { std::ofstream(configHome) << "not a folder"; }},
      {"the store is a folder", "config-folder",
       [](const std::filesystem::path& configHome) {
         std::filesystem::create_directories(configHome / "tarnivox-backup/settings.reg");
       }},
      {"no configuration home and a home that does not exist", nullptr, [](const std::filesystem::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    presenter.Messages.clear();
    const std::filesystem::path configHome = c.ConfigHome != nullptr ? Folder() / c.ConfigHome : "";
    c.Arrange(configHome);
    ScopedEnv config("XDG_CONFIG_HOME",
                     c.ConfigHome != nullptr ? std::optional(configHome.string()) : std::nullopt);
    ScopedEnv home("HOME", (Folder() / "missing-home").string());

    auto window = StartedWindow();
    EXPECT_EQ(LoadedFields(*window, presenter), firstStart);
    (*window)->SaveSettings();
    EXPECT_EQ(presenter.Joined(), "Failed to set data for 'Source Path'");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "missing-home"));
  }
}

}  // namespace
