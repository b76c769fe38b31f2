// The settings store on POSIX: a text file in the configuration home, in the
// registry editor's export form, against a real file in a temporary one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace {

using platform::ERegistryException;
using platform::TRegistry;
using platform::TRegistryBatch;

// Registry path as the tests pass it to OpenKey. kSection spells the same path under its root key,
// and whole files are compared against it, so the two must change together.
constexpr char16_t kKey[] = u"Software\\Velqor, Inc.\\Tarnivox Backup";
// Relative to the temporary folder. The leading "config" is the folder the fixture names in
// XDG_CONFIG_HOME, and WriteSettings makes the same folder by hand.
constexpr char kSettingsFile[] = "config/tarnivox-backup/settings.reg";
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char kSection[] = "[HKEY_CURRENT_USER\\Software\\Velqor, Inc.\\Tarnivox Backup]\n";

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  // The old value is copied into a string before Apply runs, because setenv may invalidate the
  // pointer getenv returned. The name is kept as a bare pointer, so it must outlive the guard; the
  // tests pass string literals.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Apply(value);
  }
  // An old_ that was never filled unsets the variable again. Guards nest: one made inside a test
  // puts back the fixture's value, and the fixture's own guard puts back what the process started
  // with.
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // No value removes the variable, which differs from an empty string: that leaves it set but
  // empty.
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Member order matters. temp_ comes first because the initialisers of home_ and config_ ask it for
// paths, and it is destroyed last, after both variables are restored. Each test gets its own
// fixture object, so no settings file carries over from one test to the next.
class RegistryFileStore : public testing::Test {
 protected:
  TempFolder temp_;
  ScopedEnv home_{"HOME", temp_.Path("home")};
  ScopedEnv config_{"XDG_CONFIG_HOME", temp_.Path("config")};

  // create_directories returns false when the folder is already there, so this must run at most
  // once per test and before anything else makes the store's folder. A failed ASSERT leaves only
  // this helper, not the test that called it.
  void WriteSettings(const std::string& content) {
    ASSERT_TRUE(std::filesystem::create_directories(temp_.Path("config/tarnivox-backup")));
    temp_.Write(kSettingsFile, content);
  }
  std::string Settings() const { return temp_.Read(kSettingsFile); }
};

// Runs the action and turns its outcome into text that can be compared: the exception's message,
// or the marker "(no failure)" that callers test for. Only ERegistryException is caught; another
// exception type passes through and fails the test.
std::u16string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return u"(no failure)";
}

TEST_F(RegistryFileStore, FirstOpenCreatesTheEmptyKeyOnlyWhenAllowed) {
  TRegistry registry;
  // A refused open must also leave the disk alone, hence the check that no file appeared.
  EXPECT_FALSE(registry.OpenKey(kKey, false));
  EXPECT_FALSE(temp_.Exists(kSettingsFile));

  ASSERT_TRUE(registry.OpenKey(kKey, true));
  // Creating the key writes the header and the section line at once, before it has a value.
  EXPECT_EQ(Settings(), std::string(kHeader) + kSection);
  // A missing text reads as empty, while a missing integer or date raises.
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"");
  registry.CloseKey();

  // Key names compare without regard to case, as the registry's do.
  EXPECT_TRUE(registry.OpenKey(u"software\\VELQOR, INC.\\Tarnivox Backup", false));
  // The file exists by now, so this shows that the key's own section has to be in it, not just the
  // file.
  EXPECT_FALSE(registry.OpenKey(u"Software\\Other", false));
}

TEST_F(RegistryFileStore, ValuesRoundTripWithTheRegistryTypesAndByteForms) {
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteString(u"Source Path", u"/data/rec \"A\" \\x");
    registry.WriteString(u"Log File", u"");
    registry.WriteInteger(u"Maximum Days", 10);
    // Stored as the 32-bit two's complement pattern, so -1 becomes ffffffff and must come back
    // signed.
    registry.WriteInteger(u"Negative", -1);
    // As an IEEE double 0.5 is 0x3FE0000000000000; with the lowest byte first that gives
    // 00,00,00,00,00,00,e0,3f.
    registry.WriteDateTime(u"Start Time", 0.5);
    registry.WriteBool(u"Use Date/Time", true);
    // The emoji is two UTF-16 units but one character, so the file must hold its four UTF-8 bytes
    // F0 9F 98 80 and not two separately encoded halves.
    registry.WriteString(u"Source Path", u"/d/\u00e9\U0001F600");  // replaces in place
    registry.CloseKey();
  }
  // Source Path stays the first line although it was written again last: a rewrite keeps the
  // value's position, and new values follow in the order of their first write.
  EXPECT_EQ(Settings(), std::string(kHeader) + kSection +
                            "\"Source Path\"=\"/d/\xC3\xA9\xF0\x9F\x98\x80\"\n"
                            "\"Log File\"=\"\"\n"
                            "\"Maximum Days\"=dword:0000000a\n"
                            "\"Negative\"=dword:ffffffff\n"
                            "\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"
                            "\"Use Date/Time\"=dword:00000001\n");

  // A second object that only opens the existing key, so the values have to come from the file and
  // not from what the writer still held.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"/d/\u00e9\U0001F600");
  EXPECT_EQ(registry.ReadString(u"Log File"), u"");
  EXPECT_EQ(registry.ReadInteger(u"Maximum Days"), 10);
  EXPECT_EQ(registry.ReadInteger(u"Negative"), -1);
  EXPECT_EQ(registry.ReadDateTime(u"Start Time"), 0.5);
  EXPECT_TRUE(registry.ReadBool(u"Use Date/Time"));
}

TEST_F(RegistryFileStore, TextsThatAQuotedLineCannotHoldAreStoredAsHexAndReadBackUnchanged) {
  // A line break would end a quoted line early, and a lone surrogate has no valid UTF-8 form, so
  // the first two need hex. The third holds only characters that a backslash can escape.
  const std::u16string texts[] = {u"two\nlines\r", std::u16string(u"lone \xDC80 surrogate"),
                                  u"quote \" and \\"};
  TRegistry registry;
  for (const std::u16string& text : texts) {
    // Every pass reuses the same key, so Text is replaced by the next text and its line goes from
    // hex back to the quoted form. A hex line that wraps must be replaced whole, or its remainder
    // would damage After.
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteString(u"Text", text);
    registry.WriteInteger(u"After", 7);
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadString(u"Text"), text);
    EXPECT_EQ(registry.ReadInteger(u"After"), 7) << "the next line must survive";
    registry.CloseKey();
  }
  // After the loop the file holds the last text. Quotes and backslashes alone keep the readable
  // form, each with a backslash in front.
  EXPECT_NE(Settings().find("\"Text\"=\"quote \\\" and \\\\\"\n"), std::string::npos) << Settings();
}

// Reads from a file as a person or another program may have left it.
struct ReadCase {
  // Also used as the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* rule;
  const char* line;  // the value line, named "V"
  // Chooses which typed read is applied to the line. The same stored bytes can be valid for one
  // read and a type error for another.
  enum { Text, Integer, Bool, DateTime } read;
  // One field serves both outcomes because results are turned into text too: integers in decimal,
  // booleans as "true" or "false", dates in thousandths of a day.
  const char16_t* expected;  // the value's text, or the failure message
};

// Names the case by its rule in test output, instead of its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.rule; }

class RegistryFileStoreRead : public RegistryFileStore, public testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryFileStoreRead, ReadsOrRaises) {
  const ReadCase& c = GetParam();
  // Written before the registry object exists, so the read has to parse this file. An empty line
  // leaves the key without values, which is how the missing cases are made.
  WriteSettings(std::string(kHeader) + kSection + c.line + "\n");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  std::u16string result;
  const std::u16string message = MessageOf([&] {
    switch (c.read) {
      // Text types are UTF-16 with the low byte first. The bytes 41,00,00,00,42,00,00,00 are A,
      // NUL, B, NUL, and reading stops at the first NUL, which gives "A".
      case ReadCase::Text: result = registry.ReadString(u"V"); break;
      case ReadCase::Integer: result = platform::IntToStr(registry.ReadInteger(u"V")); break;
      case ReadCase::Bool: result = registry.ReadBool(u"V") ? u"true" : u"false"; break;
      case ReadCase::DateTime:
        // Scaling and rounding allow an exact text comparison: the bytes of 0.5 give "500". Seven
        // bytes or a NaN must raise inside ReadDateTime, before the rounding is reached.
        result = platform::IntToStr(std::lround(registry.ReadDateTime(u"V") * 1000));
        break;
    }
  });
  // A raised message takes precedence; result counts only when nothing was raised.
  EXPECT_EQ(message == u"(no failure)" ? result : message, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileStoreRead,
    testing::Values(
        ReadCase{"text_missing_is_empty", "\"Other\"=\"x\"", ReadCase::Text, u""},
        ReadCase{"text_of_size_0_of_any_type_is_empty", "\"V\"=hex:", ReadCase::Text, u""},
        ReadCase{"text_stops_at_the_first_nul", "\"V\"=hex(1):41,00,00,00,42,00,00,00", ReadCase::Text, u"A"},
        ReadCase{"expandable_text_is_read_unexpanded", "\"V\"=hex(2):24,00,48,00,00,00", ReadCase::Text,
                 u"$H"},
        ReadCase{"value_names_ignore_case", "\"v\"=\"small\"", ReadCase::Text, u"small"},
        ReadCase{"text_of_integer_type_fails", "\"V\"=dword:00000001", ReadCase::Text,
                 u"Invalid data type for 'V'"},
        ReadCase{"integer_missing_fails", "", ReadCase::Integer, u"Failed to get data for 'V'"},
        ReadCase{"integer_of_all_bits_is_minus_1", "\"V\"=dword:FFFFFFFF", ReadCase::Integer, u"-1"},
        ReadCase{"integer_of_text_type_fails", "\"V\"=\"10\"", ReadCase::Integer,
                 u"Invalid data type for 'V'"},
        ReadCase{"integer_longer_than_4_bytes_fails", "\"V\"=hex(4):01,00,00,00,00", ReadCase::Integer,
                 u"Invalid data type for 'V'"},
        ReadCase{"integer_shorter_than_4_bytes_fails", "\"V\"=hex(4):01,00", ReadCase::Integer,
                 u"Invalid data type for 'V'"},
        ReadCase{"bool_is_any_non_zero_integer", "\"V\"=dword:00000007", ReadCase::Bool, u"true"},
        ReadCase{"bool_zero_is_false", "\"V\"=dword:00000000", ReadCase::Bool, u"false"},
        ReadCase{"date_time_is_8_little_endian_bytes", "\"V\"=hex:00,00,00,00,00,00,e0,3f",
                 ReadCase::DateTime, u"500"},
        ReadCase{"date_time_missing_fails", "", ReadCase::DateTime, u"Failed to get data for 'V'"},
        ReadCase{"date_time_of_7_bytes_fails", "\"V\"=hex:00,00,00,00,00,e0,3f", ReadCase::DateTime,
                 u"Invalid data type for 'V'"},
        ReadCase{"date_time_of_integer_type_fails", "\"V\"=dword:00000001", ReadCase::DateTime,
                 u"Invalid data type for 'V'"},
        ReadCase{"date_time_not_a_number_fails", "\"V\"=hex:00,00,00,00,00,00,f8,7f", ReadCase::DateTime,
                 u"Invalid data type for 'V'"},
        ReadCase{"cut_off_line_is_absent", "\"V\"=\"/data/re", ReadCase::Integer,
                 u"Failed to get data for 'V'"},
        ReadCase{"bad_hex_is_absent", "\"V\"=hex:00,0g", ReadCase::DateTime, u"Failed to get data for 'V'"},
        ReadCase{"long_dword_is_absent", "\"V\"=dword:000000001", ReadCase::Integer,
                 u"Failed to get data for 'V'"},
        ReadCase{"wrapped_hex_list_is_one_value", "\"V\"=hex:00,00,00,00,\\\n  00,00,e0,3f",
                 ReadCase::DateTime, u"500"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.rule); });

// A damaged or hand-edited file: the values that parse still read, a write
// changes only its own value, and every other line is kept byte for byte.
TEST_F(RegistryFileStore, DamagedFileKeepsItsOtherValuesAndLines) {
  // Another key's section with traits a careless rewrite would lose: CRLF line ends, a hex list
  // continued on a second line, and a value with the same name as one of ours.
  const std::string otherKey =
      "[HKEY_CURRENT_USER\\Software\\Someone Else]\r\n"
      "\"Source Path\"=\"not ours\"\r\n"
      "\"Big\"=hex(b):01,02,03,04,\\\r\n"
      "  05,06,07,08\r\n";
  // FF and FE never occur in valid UTF-8, so this line survives only if unparsed lines are kept as
  // bytes and not decoded and encoded again.
  const std::string garbage = "garbage \xFF\xFE line";
  WriteSettings(std::string(kSection) +  // no header line
                "\"Source Path\"=\"/data/rec\"\n" + garbage +
                "\n"
                "\"Log File\"=\"/var/log/cut-of\n"
                "\"Maximum Days\"=dword:00000003\n"
                "\n" +
                otherKey);

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kKey, true));
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"/data/rec");
  // The closing quote is missing, so the line does not parse and the value counts as absent, which
  // reads as empty text.
  EXPECT_EQ(registry.ReadString(u"Log File"), u"");
  EXPECT_EQ(registry.ReadInteger(u"Maximum Days"), 3);

  // The broken line still names Log File, so the write replaces it where it stands and does not
  // add a second one.
  registry.WriteString(u"Log File", u"/var/log/b.log");
  registry.WriteInteger(u"Maximum Days", 4);
  // A new value goes after the last value of its own section, before the blank line, so it cannot
  // end up under the other key.
  registry.WriteString(u"Destination Path", u"/backup");
  // The file began without a header, and the writes have put one at the top.
  EXPECT_EQ(Settings(), std::string(kHeader) + kSection + "\"Source Path\"=\"/data/rec\"\n" + garbage +
                            "\n"
                            "\"Log File\"=\"/var/log/b.log\"\n"
                            "\"Maximum Days\"=dword:00000004\n"
                            "\"Destination Path\"=\"/backup\"\n"
                            "\n" +
                            otherKey);
}

TEST_F(RegistryFileStore, FailuresToOpenOrWrite) {
  // The configuration home is a file, so the store's folder cannot be made.
  temp_.Write("config", "not a folder");
  TRegistry registry;
  EXPECT_TRUE(registry.OpenKey(kKey, true)) << "the user's own key always opens";
  // The open succeeded without a store, so the failure surfaces here, at the first write, with the
  // value's name in the message.
  EXPECT_EQ(MessageOf([&] { registry.WriteString(u"Source Path", u"x"); }),
            u"Failed to set data for 'Source Path'");
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"") << "a key that cannot be made reads as empty";
  EXPECT_EQ(MessageOf([&] { registry.ReadInteger(u"Maximum Days"); }),
            u"Failed to get data for 'Maximum Days'");
}

TEST_F(RegistryFileStore, AWriteThatCannotReachTheFileRaisesAndKeepsTheOldFile) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kKey, true));
  registry.WriteInteger(u"Maximum Days", 5);
  const std::string before = Settings();

  // Something else takes the store's place: an unreadable file must not be
  // replaced by one that holds only this program's values.
  const std::string saved = temp_.Path("saved.reg");
  // The key stays open while its file is moved away and a folder takes the name. The next write
  // therefore meets a store it cannot read.
  ASSERT_EQ(std::rename(temp_.Path(kSettingsFile).c_str(), saved.c_str()), 0);
  ASSERT_EQ(mkdir(temp_.Path(kSettingsFile).c_str(), 0700), 0);
  EXPECT_EQ(MessageOf([&] { registry.WriteInteger(u"Maximum Days", 6); }),
            u"Failed to set data for 'Maximum Days'");
  EXPECT_EQ(MessageOf([&] { registry.WriteDateTime(u"Start Date", 45000); }),
            u"Failed to set data for 'Start Date'");
  // rmdir removes only an empty folder, so its success also shows that the failed writes left
  // nothing inside.
  ASSERT_EQ(rmdir(temp_.Path(kSettingsFile).c_str()), 0);
  EXPECT_EQ(TempFolder::ReadFile(saved), before);
}

TEST_F(RegistryFileStore, TheStoreFollowsXdgConfigHomeElseHome) {
  struct Case {
    std::optional<std::string> configHome;
    const char* expectedFile;
  };
  const Case cases[] = {
      {temp_.Path("xdg"), "xdg/tarnivox-backup/settings.reg"},
      {std::nullopt, "home/.config/tarnivox-backup/settings.reg"},
      {"relative/path", "home/.config/tarnivox-backup/settings.reg"},  // not absolute: ignored
  };
  // Only the home folder itself is made; the store has to create .config and its own folder below
  // it.
  temp_.MakeFolder("home");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedFile);
    // Overrides the fixture's value for one pass. No value unsets the variable, so HOME decides,
    // and the fixture points HOME at "home" in the temporary folder.
    ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    EXPECT_TRUE(temp_.Exists(c.expectedFile));
  }
}

// A service account may have no home, or a store it can neither make nor
// read. Its key still opens and reads as on a first start; every write fails
// with the registry's message and leaves whatever is in the store's place.
TEST_F(RegistryFileStore, AStoreThatCannotBeMadeOrReadOpensAsAnEmptyKeyThatCannotBeWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* rule;
    bool withConfigHome;  // else only HOME, which does not exist
    // Puts the obstacle in place before the registry is used; untouched then checks, after all the
    // failed writes, that it is still there unchanged.
    std::function<void(const std::string& configHome)> arrange;
    std::function<bool(const std::string& configHome)> untouched;
  };
  const Case cases[] = {
      {"the configuration home is a file", true,
       [](const std::string& config) { TempFolder::WriteFile(config, "not a folder"); },
       [](const std::string& config) { return TempFolder::ReadFile(config) == "not a folder"; }},
      {"the store is a folder", true,
       [](const std::string& config) { fs::create_directories(config + "/tarnivox-backup/settings.reg"); },
       [](const std::string& config) { return fs::is_empty(config + "/tarnivox-backup/settings.reg"); }},
      {"the store is a fifo, which must not hold the open", true,
       [](const std::string& config) {
         fs::create_directories(config + "/tarnivox-backup");
         // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
         // store that opened it that way would hang the test.
         ASSERT_EQ(mkfifo((config + "/tarnivox-backup/settings.reg").c_str(), 0600), 0);
       },
       [](const std::string& config) { return fs::is_fifo(config + "/tarnivox-backup/settings.reg"); }},
      {"no configuration home and a home that does not exist", false, [](const std::string&) {},
       [this](const std::string&) { return !temp_.Exists("missing-home"); }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case gets its own folder, config1 to config4, so one case's obstacle cannot affect the
    // next.
    const std::string config = temp_.Path("config" + std::to_string(++number));
    ScopedEnv configHome("XDG_CONFIG_HOME", c.withConfigHome ? std::optional(config) : std::nullopt);
    ScopedEnv home("HOME", temp_.Path("missing-home"));
    c.arrange(config);

    TRegistry registry;
    // The same object is then opened again with creation allowed: the refusal must not stop the
    // second open.
    EXPECT_FALSE(registry.OpenKey(kKey, false)) << "without creating, a key that cannot be read is not there";
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    EXPECT_EQ(registry.ReadString(u"Source Path"), u"");
    EXPECT_EQ(MessageOf([&] { registry.ReadInteger(u"Maximum Days"); }),
              u"Failed to get data for 'Maximum Days'");
    TRegistryBatch batch;
    batch.WriteString(u"Source Path", u"/data/rec");
    batch.WriteInteger(u"Maximum Days", 3);
    // The batch stops at its first value, so the message names Source Path and not Maximum Days.
    EXPECT_EQ(MessageOf([&] { registry.Write(batch); }), u"Failed to set data for 'Source Path'");
    EXPECT_EQ(MessageOf([&] { registry.WriteInteger(u"Maximum Days", 3); }),
              u"Failed to set data for 'Maximum Days'");
    EXPECT_TRUE(c.untouched(config));
  }
}

// A batch is the single writes in its order made at once: the same file,
// the same failure, the values before a failing one written and the ones
// after it not.
TEST_F(RegistryFileStore, ABatchLeavesTheFileAndTheFailureThatItsSingleWritesWould) {
  // A line break cannot stand in a value's name. Hex can carry such characters only in the data,
  // so this write has to fail.
  const std::u16string badName = u"Bad\nName";
  struct Outcome {
    std::string file;
    std::u16string failure;
    std::u16string logFileRead;
  };
  // Runs one sequence of writes from the same starting file, either directly on the registry or
  // through a batch. Separate configuration homes keep the two runs apart, so their files can be
  // compared whole.
  const auto apply = [&](const std::string& configHome, bool asBatch) {
    ScopedEnv config("XDG_CONFIG_HOME", temp_.Path(configHome));
    std::filesystem::create_directories(temp_.Path(configHome + "/tarnivox-backup"));
    temp_.Write(configHome + "/tarnivox-backup/settings.reg",
                std::string(kHeader) + kSection +
                    "\"Log File\"=\"old\"\n# a person's note\n\"Keep\"=dword:00000001\n");
    TRegistry registry;
    EXPECT_TRUE(registry.OpenKey(kKey, true));
    Outcome outcome;
    TRegistryBatch batch;
    // With single writes the bad name raises at once and the lambda ends there, so Use Date/Time
    // is never attempted. With a batch all six values are collected first, and the failure comes
    // from registry.Write.
    outcome.failure = MessageOf([&] {
      // Works because the batch and the registry offer write methods with the same names, so one
      // generic action fits both.
      const auto write = [&](auto&& action) { asBatch ? action(batch) : action(registry); };
      write([](auto& to) { to.WriteString(u"Source Path", u"/data/rec"); });
      write([](auto& to) { to.WriteString(u"Log File", u"/var/log/b.log"); });
      write([](auto& to) { to.WriteInteger(u"Maximum Days", -1); });
      write([](auto& to) { to.WriteDateTime(u"Start Time", 0.5); });
      write([&](auto& to) { to.WriteBool(badName, true); });
      write([](auto& to) { to.WriteBool(u"Use Date/Time", true); });
      if (asBatch) registry.Write(batch);
    });
    outcome.file = temp_.Read(configHome + "/tarnivox-backup/settings.reg");
    // Read through the object that has just seen a failure, to show that its view of the key
    // includes the values written before it.
    outcome.logFileRead = registry.ReadString(u"Log File");
    return outcome;
  };
  const Outcome singles = apply("singles", false);
  const Outcome batch = apply("batch", true);
  EXPECT_EQ(singles.failure, u"Failed to set data for '" + badName + u"'");
  EXPECT_EQ(batch.failure, singles.failure);
  EXPECT_EQ(batch.file, singles.file);
  // Comparing the runs would not notice a mistake they share, so these two checks pin the cut
  // itself: Start Time, before the bad name, is in the file and Use Date/Time, after it, is not.
  EXPECT_EQ(batch.file.find("Use Date/Time"), std::string::npos) << batch.file;
  EXPECT_NE(batch.file.find("\"Start Time\"=hex:00,00,00,00,00,00,e0,3f\n"), std::string::npos) << batch.file;
  EXPECT_EQ(batch.logFileRead, u"/var/log/b.log") << "the open key reads what it wrote";
}

// Two instances that write at the same moment, as two windows closing at
// once: real processes on one store, released together. The test process
// calls watch until both have ended; the result is whether both bodies
// succeeded.
bool RunTwoInstancesAtOnce(const std::function<void(TRegistry&, int instance)>& body,
                           const std::function<void()>& watch) {
  // The pipe serves as a starting gate and no byte is ever written to it. Both children block in
  // read until the last write end is closed, and then read returns 0 in both.
  int gate[2];
  if (pipe(gate) != 0) return false;
  std::array<pid_t, 2> children{};
  for (int instance = 0; instance < 2; ++instance) {
    children[static_cast<std::size_t>(instance)] = fork();
    if (children[static_cast<std::size_t>(instance)] == 0) {
      // The child's own copy of the write end would keep the pipe open, and its read would never
      // see the end.
      close(gate[1]);
      char released = 0;
      // Only an interruption by a signal repeats the read; end of file lets the child go on.
      while (read(gate[0], &released, 1) < 0 && errno == EINTR) {
      }
      try {
        TRegistry registry;
        body(registry, instance);
        // _exit ends the child without running destructors or exit handlers, so the copied fixture
        // does not clean up the folder the parent still uses. The registry is not destroyed
        // either, so the body's writes must already be in the file.
        _exit(0);
      } catch (...) {
        // Nothing may escape, or the child would go on running the test as a second copy of the
        // parent.
        _exit(1);
      }
    }
  }
  close(gate[0]);
  close(gate[1]);  // releases both
  bool succeeded = true;
  int running = 0;
  // A failed fork leaves -1. It makes the result false but is not counted as running, so a child
  // that did start is still waited for.
  for (pid_t child : children) {
    if (child > 0) ++running;
    succeeded = succeeded && child > 0;
  }
  std::array<bool, 2> ended{};
  while (running > 0) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      // WNOHANG makes waitpid return 0 while the child runs, so the loop polls both children and
      // calls watch in between. The ended flag keeps a child from being waited for twice.
      if (children[i] <= 0 || ended[i] || waitpid(children[i], &status, WNOHANG) != children[i]) continue;
      ended[i] = true;
      --running;
      succeeded = succeeded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (running > 0) watch();
  }
  return succeeded;
}

std::u16string Wide(const std::string& text) { return platform::FromNative(text); }

TEST_F(RegistryFileStore, InstancesWritingAtOnceLoseNoValue) {
  constexpr int kValues = 60;
  // The instance is part of the name, so the processes never write the same value. One goes
  // missing if a process writes back contents it read before the other's last write.
  const auto name = [](int instance, int value) {
    return Wide("Instance " + std::to_string(instance) + " value " + std::to_string(value));
  };
  ASSERT_TRUE(RunTwoInstancesAtOnce(
      [&](TRegistry& registry, int instance) {
        // A throw inside a child becomes exit status 1, which the assertion around the call
        // reports.
        if (!registry.OpenKey(kKey, true)) throw ERegistryException(u"not open");
        for (int value = 0; value < kValues; ++value) registry.WriteInteger(name(instance, value), value);
      },
      [] {}));

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  std::vector<std::string> lost;
  for (int instance = 0; instance < 2; ++instance) {
    for (int value = 0; value < kValues; ++value) {
      const std::u16string message = MessageOf([&] {
        // A wrong number is raised as the same exception type, so a changed value is listed as
        // lost just like a missing one.
        if (registry.ReadInteger(name(instance, value)) != value) throw ERegistryException(u"changed");
      });
      if (message != u"(no failure)") lost.push_back(platform::ToNative(name(instance, value)));
    }
  }
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(lost.empty()) << lost.size() << " values lost, the first: " << lost.front() << "\n"
                            << Settings();
}

// The window's save writes its nine values as one batch: whoever reads the
// store, during the saves or after them, finds all nine of one save.
TEST_F(RegistryFileStore, SavesAtOnceLeaveEveryValueOfOneWholeSave) {
  constexpr int kSaves = 25;
  const std::u16string names[] = {u"Source Path", u"Destination Path", u"Maximum Days",
                                  u"Log File",    u"Start Date",       u"Start Time",
                                  u"End Date",    u"End Time",         u"Use Date/Time"};
  const auto save = [&](TRegistry& registry, const std::u16string& tag) {
    if (!registry.OpenKey(kKey, true)) throw ERegistryException(u"not open");
    TRegistryBatch batch;
    // All nine values carry the same tag, so any mixture of two saves shows as two different tags.
    for (const std::u16string& name : names) batch.WriteString(name, tag);
    registry.Write(batch);
  };
  // What a reader finds: the tag of the save, or why it is not one save.
  const auto read = [&]() -> std::string {
    // A new object for every read, so each one opens the store afresh.
    TRegistry registry;
    if (!registry.OpenKey(kKey, false)) return "(no key)";
    std::u16string tag;
    for (const std::u16string& name : names) {
      std::u16string value;
      // A missing text reads as empty without raising, so both signs are checked; for this to work
      // a tag must never be empty.
      if (MessageOf([&] { value = registry.ReadString(name); }) != u"(no failure)" || value.empty())
        return "(" + platform::ToNative(name) + " missing)";
      if (!tag.empty() && value != tag) return "(torn: " + platform::ToNative(tag + u" and " + value) + ")";
      tag = value;
    }
    return platform::ToNative(tag);
  };
  {
    TRegistry registry;
    // Gives the store one whole save before the children start, so that even a read ahead of their
    // first save finds nine values.
    save(registry, u"before");
  }

  std::vector<std::string> mixed;
  int reads = 0;
  ASSERT_TRUE(RunTwoInstancesAtOnce(
      [&](TRegistry& registry, int instance) {
        // Tags run from "0:0" to "0:24" and from "1:0" to "1:24", so a torn read names the two
        // saves it mixes.
        for (int round = 0; round < kSaves; ++round)
          save(registry, Wide(std::to_string(instance) + ":" + std::to_string(round)));
      },
      [&] {
        ++reads;
        // Every problem that read reports starts with a parenthesis, while tags start with a digit
        // or are "before".
        if (const std::string found = read(); found.starts_with("(")) mixed.push_back(found);
      }));

  EXPECT_TRUE(mixed.empty()) << mixed.size() << " of " << reads
                             << " reads were no whole save, the first: " << mixed.front();
  const std::string last = read();
  // Each instance saves its rounds in order, so the save that lands last is the final round of one
  // of them, "0:24" or "1:24". Which one depends on timing.
  EXPECT_TRUE(last == "0:" + std::to_string(kSaves - 1) || last == "1:" + std::to_string(kSaves - 1))
      << last << "\n"
      << Settings();
}

}  // namespace
