// The real executable, started the way a scheduler starts it: no display,
// its own settings folder, a recorder tree in a temporary folder. A failed
// test leaves that folder behind to be looked at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

namespace {

const std::string Hyphens(59, '-');
constexpr auto Deadline = std::chrono::seconds(60);

fs::path ProgramPath() {
  if (const char* buildDir = std::getenv("TARNIVOX_BUILD_DIR")) return fs::path(buildDir) / "TarnivoxBackup";
  // Run by hand: the tests are built beside the program.
  return fs::read_symlink("/proc/self/exe").parent_path() / "TarnivoxBackup";
}

bool SameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// ---- The run log -------------------------------------------------------

struct RunLog {
  std::vector<std::string> header;   // from "Source:" to the empty line after the hyphens
  std::vector<std::string> body;     // folder and file lines, time prefix removed
  std::vector<std::string> summary;  // from the empty line before the second hyphens to the end
};

// Splits the log into its three parts. Every line must end in CR LF and every
// body line must carry an "hh:nn:ss " prefix.
RunLog ParseRunLog(const std::string& text) {
  RunLog log;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crWithoutLf = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    const bool lfWithoutCr = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    if (crWithoutLf || lfWithoutCr) {
      ADD_FAILURE() << "bare CR or LF at byte " << i << " of the log:\n" << text;
      return log;
    }
  }
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
    ADD_FAILURE() << "the log does not end with CR LF:\n" << text;
    return log;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  const auto secondHyphens = std::find(lines.rbegin(), lines.rend(), Hyphens);
  const auto summaryStart = lines.size() - static_cast<std::size_t>(secondHyphens - lines.rbegin()) - 2;
  if (lines.size() < 12 || secondHyphens == lines.rend() || summaryStart < 12) {
    ADD_FAILURE() << "the log lacks a header or a summary:\n" << text;
    return log;
  }
  log.header.assign(lines.begin(), lines.begin() + 12);
  log.summary.assign(lines.begin() + static_cast<std::ptrdiff_t>(summaryStart), lines.end());
  static const std::regex timePrefix("[0-9]{2}:[0-9]{2}:[0-9]{2} (.*)");
  for (std::size_t i = 12; i < summaryStart; ++i) {
    std::smatch match;
    if (std::regex_match(lines[i], match, timePrefix))
      log.body.push_back(match[1]);
    else
      ADD_FAILURE() << "body line without a time prefix: \"" << lines[i] << "\"";
  }
  return log;
}

void ExpectHeader(const RunLog& log, const std::string& source, const std::string& destination,
                  int maximumAge, const std::string& logFile) {
  ASSERT_EQ(log.header.size(), 12u);
  const std::vector<std::string> settings{"Source:      " + source,
                                          "Destination: " + destination,
                                          "Start Date:  " + DayText(-maximumAge),
                                          "Start Time:  000000",
                                          "End Date:    " + DayText(0),
                                          "End Time:    235959",
                                          "Log File:    " + logFile,
                                          ""};
  EXPECT_EQ(std::vector(log.header.begin(), log.header.begin() + 8), settings);
  EXPECT_TRUE(std::regex_match(
      log.header[8], std::regex("Started:     " + StampDateText(0) + " [0-9]{2}:[0-9]{2}:[0-9]{2} ")))
      << log.header[8];
  EXPECT_EQ(std::vector(log.header.begin() + 9, log.header.end()),
            (std::vector<std::string>{"", Hyphens, ""}));
}

void ExpectSummary(const RunLog& log, std::size_t directories, std::size_t copied, std::size_t skipped) {
  ASSERT_EQ(log.summary.size(), 11u);
  EXPECT_EQ(std::vector(log.summary.begin(), log.summary.begin() + 4),
            (std::vector<std::string>{"", Hyphens, "", ""}));
  EXPECT_TRUE(std::regex_match(
      log.summary[4], std::regex("Completed:     " + StampDateText(0) + " [0-9]{2}:[0-9]{2}:[0-9]{2} ")))
      << log.summary[4];
  EXPECT_EQ(std::vector(log.summary.begin() + 5, log.summary.begin() + 10),
            (std::vector<std::string>{
                "Directories:   " + std::to_string(directories), "Files Copied:  " + std::to_string(copied),
                "Files Skipped: " + std::to_string(skipped), "Dir. Errors:   0", "File Errors:   0"}));
  EXPECT_TRUE(std::regex_match(log.summary[10], std::regex("Elapsed time:  00:00:[0-5][0-9]")))
      << log.summary[10];
}

// ---- The settings file ---------------------------------------------------

// The settings file as lines. The export format is UTF-16LE when it starts with
// a byte-order mark; the values looked at here are plain ASCII either way.
std::vector<std::string> SettingsLines(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  if (bytes.starts_with("\xFF\xFE")) {
    std::string narrow;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) narrow += bytes[i + 1] == 0 ? bytes[i] : '?';
    bytes = narrow;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// ---- The fixture ---------------------------------------------------------

// What the tree holds, as the first run must treat it.
struct RecorderTreeFacts {
  std::set<std::string> copied;          // relative paths the first run copies
  std::vector<std::string> recordings;   // the audio files among them, by name
  std::set<std::string> dayFolders;      // relative day folders that get copied into
  std::vector<std::string> folderLines;  // destination folder levels, as logged
};

class UnattendedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            ("tarnivox_app_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* folder : {"home", "config", "runtime", "capture"})
      fs::create_directories(root_ / folder);
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    source_ = (root_ / "recorder").string();
    destination_ = (root_ / "backup").string();
    log_ = (root_ / "run.log").string();
    today_ = DayText(0);
  }

  void TearDown() override {
    if (HasFailure())
      std::cerr << "Test folder left for inspection: " << root_ << "\n";
    else
      fs::remove_all(root_);
  }

  ChildResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> env{
        "HOME=" + (root_ / "home").string(), "XDG_CONFIG_HOME=" + (root_ / "config").string(),
        "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    // The time zone decides the local dates; the sanitizer options keep a
    // sanitizer build's reports as the caller asked for them.
    for (const char* name : {"TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return RunChild(ProgramPath(), args, env, root_ / "capture", Deadline);
  }

  // A date change during the test moves the range under it.
  bool DayChanged() const { return DayText(0) != today_; }

  // Two channels, day folders for today and yesterday, one day folder before
  // the range, an index file, a name too short to be a recording and a plain
  // file beside the channels.
  RecorderTreeFacts BuildRecorderTree() {
    struct File {
      const char* channel;
      int day;
      const char* name;
      int hour, minute, second;
      bool taken;  // copied by the first run
    };
    const File files[] = {
        {"Chan1", -1, "080000.wav", 8, 0, 0, true},
        {"Chan1", -1, "093000.wav", 9, 30, 0, true},
        {"Chan1", -1, "index.xml", 9, 31, 0, true},  // unless listed before the recordings, below
        {"Chan1", -1, "a.txt", 9, 32, 0, false},     // too short a name for a recording
        {"Chan1", 0, "000500.wav", 0, 5, 0, true},
        {"Chan2", -1, "120000_02.wav", 12, 0, 0, true},
        {"Chan2", 0, "000100.wav", 0, 1, 0, true},
        {"Chan2", -2, "100000.wav", 10, 0, 0, false},  // the day before the range
    };
    RecorderTreeFacts facts;
    int seed = 0;
    for (const File& file : files) {
      ++seed;
      const std::string dayFolder = std::string(file.channel) + "/" + DayText(file.day);
      WriteFileWithTime(fs::path(source_) / dayFolder / file.name, SampleBytes(seed, 1000 + 517 * seed),
                        LocalTime(file.day, file.hour, file.minute, file.second, 123456789 + seed));
      if (!file.taken) continue;
      facts.copied.insert(dayFolder + "/" + file.name);
      facts.dayFolders.insert(dayFolder);
      if (std::string(file.name).ends_with(".wav")) facts.recordings.push_back(file.name);
    }
    WriteFileWithTime(fs::path(source_) / "readme.txt", "not a channel\n", LocalTime(-1, 7, 0, 0, 0));
    for (const auto& dayFolder : facts.dayFolders) {
      SetTimes(fs::path(source_) / dayFolder, LocalTime(-1, 23, 0, 0, 5000));
      const std::string channel = dayFolder.substr(0, dayFolder.find('/'));
      const std::string channelLine = destination_ + "/" + channel + "/";
      if (std::find(facts.folderLines.begin(), facts.folderLines.end(), channelLine) ==
          facts.folderLines.end())
        facts.folderLines.push_back(channelLine);
      facts.folderLines.push_back(destination_ + "/" + dayFolder + "/");
    }
    // The index file is copied only when a recording of its day folder was
    // copied before it in the folder's listing order, which the file system
    // chooses.
    bool recordingListedFirst = false;
    for (const auto& entry : fs::directory_iterator(fs::path(source_) / "Chan1" / DayText(-1))) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".wav")) recordingListedFirst = true;
      if (name == "index.xml" && !recordingListedFirst)
        facts.copied.erase("Chan1/" + DayText(-1) + "/index.xml");
      if (name == "index.xml") break;
    }
    return facts;
  }

  fs::path root_;
  std::string source_;
  std::string destination_;
  std::string log_;
  std::string today_;
};

#define ASSERT_CLEAN_EXIT(run) \
  ASSERT_TRUE((run).finished && (run).exited && (run).exitStatus == 0) << (run).Describe()

TEST_F(UnattendedRun, CopiesTheRangeWritesTheLogAndStoresTheCommandLine) {
  const RecorderTreeFacts tree = BuildRecorderTree();

  const ChildResult run = Run({source_, destination_, "/Maxage:1", "/Log:" + log_});

  ASSERT_CLEAN_EXIT(run);
  if (DayChanged()) GTEST_SKIP() << "the date changed during the run";

  EXPECT_EQ(FilesBelow(destination_), tree.copied);
  for (const auto& file : tree.copied) {
    const fs::path from = fs::path(source_) / file;
    const fs::path to = fs::path(destination_) / file;
    EXPECT_TRUE(ReadBytes(to) == ReadBytes(from)) << file << " differs from its source";
    EXPECT_TRUE(SameTime(LastWriteTime(to), LastWriteTime(from))) << file << " has another last-write time";
  }
  for (const auto& folder : tree.dayFolders)
    EXPECT_TRUE(
        SameTime(LastWriteTime(fs::path(destination_) / folder), LastWriteTime(fs::path(source_) / folder)))
        << folder << " did not take its source's time";

  const RunLog log = ParseRunLog(ReadBytes(log_));
  ExpectHeader(log, source_, destination_, 1, log_);
  std::vector<std::string> body = tree.folderLines;
  for (const auto& file : tree.copied) body.push_back("NEW     " + fs::path(file).filename().string());
  EXPECT_THAT(log.body, UnorderedElementsAreArray(body));
  ExpectSummary(log, tree.folderLines.size(), tree.copied.size(), 0);

  const auto settings = SettingsLines(root_ / "config" / "tarnivox-backup" / "settings.reg");
  for (const std::string& value :
       {Quoted("Source Path") + "=" + Quoted(source_),
        Quoted("Destination Path") + "=" + Quoted(destination_), Quoted("Maximum Days") + "=dword:00000001",
        Quoted("Log File") + "=" + Quoted(log_), Quoted("Use Date/Time") + "=dword:00000000"})
    EXPECT_THAT(settings, Contains(value));
}

// The second run also spells the switches the other way a scheduler may:
// name and value as two arguments, the value an absolute path.
TEST_F(UnattendedRun, SecondRunSkipsEverythingAndRewritesNothing) {
  const RecorderTreeFacts tree = BuildRecorderTree();
  ASSERT_CLEAN_EXIT(Run({source_, destination_, "/Maxage:1", "/Log:" + log_}));
  std::vector<ino_t> inodes;
  for (const auto& file : tree.copied) {
    struct stat info {};
    stat((fs::path(destination_) / file).c_str(), &info);
    inodes.push_back(info.st_ino);
  }

  const ChildResult run = Run({source_, destination_, "/maxage", "1", "/Log", log_});

  ASSERT_CLEAN_EXIT(run);
  if (DayChanged()) GTEST_SKIP() << "the date changed during the run";
  const RunLog log = ParseRunLog(ReadBytes(log_));
  ExpectHeader(log, source_, destination_, 1, log_);
  std::vector<std::string> body = tree.folderLines;
  for (const auto& name : tree.recordings) body.push_back("Skipped " + name);
  EXPECT_THAT(log.body, UnorderedElementsAreArray(body));
  ExpectSummary(log, tree.folderLines.size(), 0, tree.recordings.size());

  EXPECT_EQ(FilesBelow(destination_), tree.copied);
  std::size_t i = 0;
  for (const auto& file : tree.copied) {
    struct stat info {};
    stat((fs::path(destination_) / file).c_str(), &info);
    EXPECT_EQ(info.st_ino, inodes[i++]) << file << " was written again";
  }
}

TEST_F(UnattendedRun, EmptyMaxageReportsTheConversionErrorAndCopiesNothing) {
  WriteFileWithTime(fs::path(source_) / "Chan1" / today_ / "000100.wav", "audio", LocalTime(0, 0, 1, 0, 0));

  const ChildResult run = Run({source_, destination_, "/Maxage:", "/Log:" + log_});

  ASSERT_CLEAN_EXIT(run);
  EXPECT_THAT(run.err, HasSubstr("'' is not a valid integer value."));
  EXPECT_FALSE(fs::exists(destination_));
  // A run that cannot start: last night's log gives way to the reason.
  ASSERT_TRUE(fs::exists(log_));
  EXPECT_THAT(ReadBytes(log_), HasSubstr("'' is not a valid integer value."));
  // Closing stores the fields; a maximum age that is no number is kept as 10.
  EXPECT_THAT(SettingsLines(root_ / "config" / "tarnivox-backup" / "settings.reg"),
              Contains(Quoted("Maximum Days") + "=dword:0000000a"));
}

}  // namespace
