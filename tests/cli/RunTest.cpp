// An unattended run in this process, as either program runs it: the log's
// place, what it says on the standard streams and in the system's log, the
// not-run log of a run that cannot start, the verdict and the stored fields.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "cli/Main.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace {

namespace fs = std::filesystem;

// Runs cli::Main inside the test process and checks what it leaves behind: streams, status, files,
// stored settings and system log entries. SetUp replaces process-wide state (the settings' place,
// the clock and the system log writer), and TearDown takes the clock and the writer out again
// before the fixture goes. Run captures both streams around one call of Main, while the replaced
// writer collects entries in systemLog over the whole test. The statuses seen with /ExitCode are 0
// for a completed run, 1 for one completed with errors and 2 for one that did not run.
class CliRunTest : public testing::Test {
 protected:
  struct Entry {
    platform::TSystemLogLevel Level;
    std::u16string Text;
    // Lets whole lists be compared, so a test also checks the number and order of the entries.
    bool operator==(const Entry&) const = default;
  };

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tvx-cli-" + std::to_string(std::random_device()() % 1000000));
    // The random number can repeat, so what an earlier run left under the same name is cleared
    // first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
#ifdef _WIN32
    // A key named after the test's folder keeps the test away from the user's own settings;
    // elsewhere the configuration folder inside the test's folder does the same.
    settings::SetKey(u"Software\\Velqor, Inc.\\Tarnivox Backup Tests\\" + folder_.filename().u16string());
#else
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
#endif
    const platform::TDateTime now = platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0);
    // Captures by value, because the clock is read long after this local variable is gone.
    platform::SetClock([now] { return now; });
    platform::SetSystemLogWriter([this](platform::TSystemLogLevel level, std::u16string_view text) {
      systemLog.push_back({level, std::u16string(text)});
    });
  }
  void TearDown() override {
    // The writer holds a pointer to this fixture and must not outlive it.
    platform::SetSystemLogWriter({});
    platform::SetClock({});
    settings::SetKey({});
    std::error_code ignored;
    // With an error code, a file that cannot be deleted does not throw out of the teardown.
    fs::remove_all(folder_, ignored);
  }

  // The entry a run that did not run leaves at its end, after the notices.
  static Entry NotRunEntry(const std::u16string& source, const std::u16string& destination,
                           const std::u16string& reason) {
    return {platform::TSystemLogLevel::kError,
            u"Source: " + source + u"\nDestination: " + destination + u"\n" + reason};
  }

  std::u16string Path(const std::u16string& relative) const {
    // Uses the platform's own separators, since the tests compare these paths with the program's
    // texts letter by letter. An empty relative path gives the test's folder itself.
    return (folder_ / fs::path(relative).make_preferred()).u16string();
  }
  void WriteFile(const std::u16string& relative, const std::string& text = "audio") const {
    const fs::path path = folder_ / fs::path(relative).make_preferred();
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::u16string MakeSourceTree() const {
    // Six files: two channels with three days each. Seen from 15 March, a maximum age of 1 takes
    // in the 14th and 15th, which makes four.
    for (const char16_t* channel : {u"Chan1", u"Chan2"})
      for (const char16_t* day : {u"20240310", u"20240314", u"20240315"})
        WriteFile(u"src/" + std::u16string(channel) + u"/" + day + u"/093000.wav");
    return Path(u"src");
  }
  static std::string Read(const std::u16string& path) {
    // Binary mode keeps \r\n as it stands in the file, which the log checks rely on.
    std::ifstream in{fs::path(path), std::ios::binary};
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A key that does not open and a value that cannot be read both give no value, so a comparison
  // with a number fails instead of throwing.
  static std::optional<std::int32_t> StoredInteger(std::u16string_view name) {
    platform::TRegistry registry;
    if (!registry.OpenKey(settings::Key(), false)) return std::nullopt;
    try {
      return registry.ReadInteger(name);
    } catch (const platform::Exception&) {
      return std::nullopt;
    }
  }
  static std::u16string StoredString(std::u16string_view name) {
    platform::TRegistry registry;
    // Marks a key that did not open, to tell it from a text stored empty.
    if (!registry.OpenKey(settings::Key(), false)) return u"(none)";
    return registry.ReadString(name);
  }

  struct TRun {
    int Status;
    std::string Out;
    std::string Err;
  };
  static TRun Run(const std::vector<std::u16string>& arguments) {
    // GoogleTest allows one capture per stream at a time, so both are ended below before another
    // Run can begin.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::Main(arguments);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  fs::path folder_;
  std::vector<Entry> systemLog;
};

TEST_F(CliRunTest, RunsTheBackupAndStoresTheFields) {
  const std::u16string source = MakeSourceTree();
  const std::u16string log = Path(u"logs/deeper/run.log");
  const TRun run = Run({source, Path(u"dst"), u"/Maxage:1", u"/dt", u"/Log:" + log, u"/ExitCode"});

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "Tarnivox Backup: completed: 4 copied, 0 skipped, 0 file errors, 0 folder errors\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(fs::exists(fs::path(Path(u"dst/Chan2/20240315/093000.wav"))));
  // 10 March lies before the range, which starts on the 14th.
  EXPECT_FALSE(fs::exists(fs::path(Path(u"dst/Chan1/20240310"))));
  EXPECT_NE(Read(log).find("Files Copied"), std::string::npos) << "a missing log folder is made, every level";
  EXPECT_EQ(StoredString(u"Source Path"), source);
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 1);
  EXPECT_EQ(StoredString(u"Log File"), log);
  // /dt was given, yet an unattended run stores the field as 0.
  EXPECT_EQ(StoredInteger(u"Use Date/Time"), 0);
}

TEST_F(CliRunTest, WithoutExitCodeTheStatusIsZeroAndStdoutEmpty) {
  // The source does not exist, so this run fails; without /ExitCode the status does not show it.
  // The default age of 10 is stored all the same.
  const TRun run = Run({Path(u"missing"), Path(u"dst")});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 10);
}

TEST_F(CliRunTest, UncreatableLogFolderTellsStandardErrorAndTheSystemLog) {
  // A plain file cannot be the parent of a folder, so creating the log folder fails even for an
  // administrator.
  WriteFile(u"blocker");
  const std::u16string source = MakeSourceTree();
  const TRun run = Run({source, Path(u"dst"), u"/Log:" + Path(u"blocker/logs/run.log"), u"/ExitCode"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "Tarnivox Backup: Cannot create log file path!\n");
  EXPECT_EQ(run.Out, "Tarnivox Backup: not run: cannot create the log file's folder " +
                         platform::ToNative(Path(u"blocker/logs/")) + "\n");
  // The warning carries the short notice that also goes to standard error; the closing error entry
  // names the folder.
  EXPECT_EQ(systemLog, (std::vector<Entry>{
                           {platform::TSystemLogLevel::kWarning, u"Cannot create log file path!"},
                           NotRunEntry(source, Path(u"dst"),
                                       u"cannot create the log file's folder " + Path(u"blocker/logs/"))}));
  EXPECT_FALSE(fs::exists(fs::path(Path(u"dst"))));
}

TEST_F(CliRunTest, RunThatCannotRunSaysWhyOnStandardErrorAndInTheSystemLog) {
  // Here the log can be written, so the reason reaches three places: standard error, the system
  // log and the run log.
  const TRun run = Run({Path(u"unplugged"), Path(u"dst"), u"/Log:" + Path(u"run.log")});
  const std::u16string reason = u"Source folder not found: " + Path(u"unplugged");
  EXPECT_EQ(run.Err, "Tarnivox Backup: " + platform::ToNative(reason) + "\n");
  EXPECT_EQ(systemLog, (std::vector<Entry>{{platform::TSystemLogLevel::kError, reason},
                                           NotRunEntry(Path(u"unplugged"), Path(u"dst"), reason)}));
  EXPECT_NE(Read(Path(u"run.log")).find(platform::ToNative(reason) + "\r\n"), std::string::npos);
}

// A folder left out or a maximum age that is no number: no backup, the log
// replaced with the reason, exit 2.
TEST_F(CliRunTest, ArgumentThatCannotBeUsedReplacesTheLogAndRunsNothing) {
  // The source is real, so a refusal can come only from the arguments.
  const std::u16string source = MakeSourceTree();
  const struct {
    const char* Rule;
    std::vector<std::u16string> Arguments;
    std::u16string Reason;
  } rows[] = {
      {"empty destination", {source, u""}, u"Destination folder not given"},
      {"a switch for the destination",
       {source, u"/CatchUp"},
       u"Destination folder not given: /CatchUp is one of the program's switches"},
      {"maximum age with letters",
       {source, Path(u"dst"), u"/Maxage:2d"},
       u"'2d' is not a valid integer value. The maximum age is a number of days, 0 or more"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Rule);
    // Old text to be replaced: if it is still there afterwards, the log was appended to or left
    // alone.
    WriteFile(u"run.log", "last night's success");
    // Entries pile up over the rows, and the comparison below expects those of one run.
    systemLog.clear();
    std::vector<std::u16string> arguments = row.Arguments;
    // Added at the end, so that the row's first two arguments stay the source and destination that
    // NotRunEntry reads back as given.
    arguments.insert(arguments.end(), {u"/Log:" + Path(u"run.log"), u"/ExitCode"});
    const TRun run = Run(arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "Tarnivox Backup: not run: " + platform::ToNative(row.Reason) + "\n");
    EXPECT_EQ(run.Err, "Tarnivox Backup: " + platform::ToNative(row.Reason) + "\n");
    EXPECT_EQ(systemLog, (std::vector<Entry>{{platform::TSystemLogLevel::kError, row.Reason},
                                             NotRunEntry(row.Arguments[0], row.Arguments[1], row.Reason)}));
    const std::string log = Read(Path(u"run.log"));
    EXPECT_EQ(log.find("last night"), std::string::npos);
    EXPECT_NE(log.find(platform::ToNative(row.Reason) + "\r\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(fs::path(Path(u"dst"))));
    // Taken as a path, the switch would be a folder at the root of the file system.
    EXPECT_FALSE(fs::exists(fs::path(u"/CatchUp")));
  }
}

TEST_F(CliRunTest, NoCreateRefusesAMissingDestination) {
  const TRun run = Run({MakeSourceTree(), Path(u"dst"), u"/NoCreate", u"/ExitCode"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "Tarnivox Backup: not run: Destination folder not found: " +
                         platform::ToNative(Path(u"dst")) + "\n");
  EXPECT_FALSE(fs::exists(fs::path(Path(u"dst"))));
}

// A relative report name would land in the scheduler's working folder while
// the log named only the name: the run writes and names the full path.
TEST_F(CliRunTest, RelativeReportAndMetricsNamesAreWrittenAndLoggedAsFullPaths) {
  const std::u16string source = MakeSourceTree();
  const fs::path before = fs::current_path();
  // Relative names resolve against the working folder, so it has to be a known one during the run.
  fs::current_path(fs::path(Path(u"")));
  const TRun run = Run(
      {source, Path(u"dst"), u"/Log:" + Path(u"run.log"), u"/Report:report.json", u"/Metrics:backup.prom"});
  // Put back before the checks: the working folder belongs to the whole process, and Windows does
  // not delete a folder that is in use as one.
  fs::current_path(before);
  EXPECT_EQ(run.Status, 0);
  const std::string log = Read(Path(u"run.log"));
  EXPECT_NE(log.find("Report: written to " + platform::ToNative(Path(u"report.json")) + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Metrics: written to " + platform::ToNative(Path(u"backup.prom")) + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::exists(fs::path(Path(u"report.json"))));
}

// A night whose log could not be written says so in its verdict line.
TEST_F(CliRunTest, ALogThatCannotBeWrittenIsNamedInTheVerdict) {
  // The log's parent folder exists, so unlike a folder that cannot be created this does not stop
  // the run: files are copied and the status is 1, not 2.
  fs::create_directories(fs::path(Path(u"logs/run.log")));  // a folder where the log should be
  const TRun run = Run({MakeSourceTree(), Path(u"dst"), u"/Log:" + Path(u"logs/run.log"), u"/ExitCode"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Out.starts_with("Tarnivox Backup: completed with errors: ")) << run.Out;
  EXPECT_TRUE(run.Out.ends_with(", the log not written\n")) << run.Out;
  // Neither was asked for, so the verdict must not blame them.
  EXPECT_EQ(run.Out.find("report or metrics"), std::string::npos) << run.Out;
}

TEST_F(CliRunTest, HelpAndVersionGoToStandardOutput) {
  for (const char16_t* help : {u"--help", u"-h", u"/?"}) {
    const TRun run = Run({help});
    EXPECT_EQ(run.Status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(run.Out.rfind(" Command Line Options\n", 0), 0u) << run.Out;
  }
  const TRun version = Run({u"--version"});
  EXPECT_EQ(version.Out.rfind("Tarnivox Backup v", 0), 0u) << version.Out;
}

}  // namespace
