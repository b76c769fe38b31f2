// Two instances of the real executable started together over the same source
// and destination, as happens when a scheduled run is still busy when the
// next one starts, or a person starts one by hand meanwhile. However the two
// meet, both must end cleanly with a complete log that reports no error, and
// the destination must end up as the source. The race depends on timing, so
// it is run several rounds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(120);
constexpr int kRounds = 5;
constexpr std::size_t kMiB = 1 << 20;
constexpr std::time_t kDay = 24 * 3600;
const std::string kHyphens(59, '-');

bool SameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What one complete run log says about the files.
struct LogFacts {
  std::multiset<std::string> copied;   // names logged as NEW or NEWER
  std::multiset<std::string> skipped;  // names logged as Skipped
};

// Reads the log as exactly one complete run: CR LF lines, one header naming
// this source, destination and log, body lines that are only folders, copies
// and skips (an error or size note is a spurious complaint about a file the
// other instance had in hand), and one summary whose counts agree with the
// body and report no error.
LogFacts ParseCleanLog(const std::string& text, const fs::path& source, const fs::path& destination,
                       const fs::path& logFile) {
  LogFacts facts;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the log does not end with CR LF:\n" << text;
      return facts;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines)
    if (line.find_first_of("\r\n") != std::string::npos) {
      ADD_FAILURE() << "bare CR or LF in the log:\n" << text;
      return facts;
    }

  const std::vector<std::string> header{"Source:      " + source.string(),
                                        "Destination: " + destination.string()};
  if (lines.size() < 23 || std::vector(lines.begin(), lines.begin() + 2) != header ||
      lines[6] != "Log File:    " + logFile.string() || !lines[8].starts_with("Started:     ") ||
      lines[10] != kHyphens) {
    ADD_FAILURE() << "the log does not begin with this run's header:\n" << text;
    return facts;
  }
  const std::size_t summary = lines.size() - 11;
  if (lines[summary + 1] != kHyphens || !lines[summary + 4].starts_with("Completed:     ") ||
      !lines.back().starts_with("Elapsed time:  ")) {
    ADD_FAILURE() << "the log does not end with one summary:\n" << text;
    return facts;
  }

  static const std::regex bodyLine("[0-9]{2}:[0-9]{2}:[0-9]{2} (.*)");
  static const std::regex fileLine("(NEW     |NEWER   |Skipped )([^/]+)");
  std::vector<std::string> spurious;
  for (std::size_t i = 12; i < summary; ++i) {
    std::smatch timed;
    std::smatch match;
    if (!std::regex_match(lines[i], timed, bodyLine)) {
      spurious.push_back(lines[i]);
      continue;
    }
    const std::string line = timed[1];
    if (std::regex_match(line, match, fileLine))
      (match[1].str() == "Skipped " ? facts.skipped : facts.copied).insert(match[2]);
    else if (!line.starts_with(destination.string() + "/") || !line.ends_with('/'))
      spurious.push_back(lines[i]);
  }
  if (!spurious.empty()) {
    std::ostringstream shown;
    for (std::size_t i = 0; i < spurious.size() && i < 10; ++i) shown << "\n  " << spurious[i];
    ADD_FAILURE() << spurious.size() << " lines that are no folder, copy or skip:" << shown.str()
                  << "\nin the log:\n"
                  << text;
  }
  const std::vector<std::string> counts{"Files Copied:  " + std::to_string(facts.copied.size()),
                                        "Files Skipped: " + std::to_string(facts.skipped.size()),
                                        "Dir. Errors:   0", "File Errors:   0"};
  EXPECT_EQ(std::vector(lines.begin() + static_cast<std::ptrdiff_t>(summary + 6),
                        lines.begin() + static_cast<std::ptrdiff_t>(summary + 10)),
            counts)
      << "the summary of " << logFile;
  return facts;
}

class OverlappingRuns : public ProgramFixture {
 protected:
  OverlappingRuns() : ProgramFixture("overlap") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    BuildTree();
  }

  // Two channels over yesterday and today, 60 recordings a day folder, most
  // small, every thirtieth of a few MiB, so that the first instance is still
  // copying when the second gets going. Names are unique over the whole tree,
  // so that a log line names one file.
  void BuildTree() {
    int index = 0;
    int folder = 0;
    for (const char* channel : {"Chan1", "Chan2"}) {
      for (int day = -1; day <= 0; ++day, ++folder) {
        for (int i = 0; i < 60; ++i, ++index) {
          const int secondOfDay = (6 + folder) * 3600 + i * 41;
          const int hour = secondOfDay / 3600, minute = secondOfDay / 60 % 60, second = secondOfDay % 60;
          char name[32];
          std::snprintf(name, sizeof name, "%02d%02d%02d.wav", hour, minute, second);
          const std::size_t size = index % 30 == 0 ? 2 * kMiB + 4099u * static_cast<std::size_t>(index)
                                                   : 1000u + 997u * static_cast<std::size_t>(index % 40);
          const std::string path = std::string(channel) + "/" + DayText(day) + "/" + name;
          WriteFileWithTime(source_ / path, SampleBytes(index, size),
                            TimeBeforeNow(kDay + 60 * index, 1000 + index));
          files_.insert(path);
          names_.insert(name);
        }
      }
    }
  }

  RunningChild Start(const fs::path& logFile) {
    return RunningChild(TarnivoxProgram(),
                        {source_.string(), destination_.string(), "/Maxage:1", "/Log:" + logFile.string()},
                        env_, root_ / "capture");
  }

  // Starts both (the second after the stagger) and waits for both; true when
  // both exited with 0.
  bool RaceTwo(const fs::path& firstLog, const fs::path& secondLog,
               std::chrono::milliseconds stagger = std::chrono::milliseconds(0)) {
    RunningChild first = Start(firstLog);
    std::this_thread::sleep_for(stagger);
    RunningChild second = Start(secondLog);
    const ChildResult firstRun = first.Wait(kDeadline);
    const ChildResult secondRun = second.Wait(kDeadline);
    EXPECT_TRUE(firstRun.finished && firstRun.exited && firstRun.exitStatus == 0) << firstRun.Describe();
    EXPECT_TRUE(secondRun.finished && secondRun.exited && secondRun.exitStatus == 0) << secondRun.Describe();
    return firstRun.exited && firstRun.exitStatus == 0 && secondRun.exited && secondRun.exitStatus == 0;
  }

  void ExpectDestinationIsTheSource() {
    std::set<std::string> visible;
    for (const std::string& file : FilesBelow(destination_))
      if (!file.starts_with('.') && file.find("/.") == std::string::npos) visible.insert(file);
    EXPECT_EQ(visible, files_);
    std::vector<std::string> differing;
    for (const std::string& file : files_)
      if (!SameBytes(destination_ / file, source_ / file) ||
          !SameTime(LastWriteTime(destination_ / file), LastWriteTime(source_ / file)))
        differing.push_back(file);
    EXPECT_TRUE(differing.empty()) << differing.size()
                                   << " files differ from their source in bytes or time, first "
                                   << differing.front();
    const std::set<std::string> hidden = HiddenEntriesBelow(destination_);
    EXPECT_TRUE(hidden.empty()) << "leftover: " << *hidden.begin() << " and " << hidden.size() - 1 << " more";
  }

  // Each name of the tree once in the log, as copied or as skipped.
  void ExpectEveryFileOnce(const LogFacts& facts, const std::string& which) {
    std::multiset<std::string> handled = facts.copied;
    handled.insert(facts.skipped.begin(), facts.skipped.end());
    std::string missing;
    std::string repeated;
    for (const std::string& name : names_) {
      const std::size_t count = handled.count(name);
      if (count == 0) missing += " " + name;
      if (count > 1) repeated += " " + name;
    }
    std::string unknown;
    for (const std::string& name : handled)
      if (!names_.contains(name)) unknown += " " + name;
    EXPECT_TRUE(missing.empty() && repeated.empty() && unknown.empty())
        << which << " does not account for every file exactly once; missing:" << missing
        << "; more than once:" << repeated << "; not in the tree:" << unknown;
  }

  std::set<std::string> files_;  // relative paths
  std::set<std::string> names_;  // the same files by name
};

TEST_F(OverlappingRuns, EachWithItsOwnLogBothEndCleanAndTogetherCopyEveryFile) {
  const fs::path firstLog = root_ / "first.log";
  const fs::path secondLog = root_ / "second.log";
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(destination_);
    fs::remove(firstLog);
    fs::remove(secondLog);

    if (!RaceTwo(firstLog, secondLog)) continue;

    const LogFacts first = ParseCleanLog(ReadBytes(firstLog), source_, destination_, firstLog);
    const LogFacts second = ParseCleanLog(ReadBytes(secondLog), source_, destination_, secondLog);
    ExpectEveryFileOnce(first, "the first log");
    ExpectEveryFileOnce(second, "the second log");
    std::vector<std::string> neverCopied;
    for (const std::string& name : names_)
      if (!first.copied.contains(name) && !second.copied.contains(name)) neverCopied.push_back(name);
    EXPECT_TRUE(neverCopied.empty()) << neverCopied.size() << " files neither log copied, first "
                                     << neverCopied.front();
    ExpectDestinationIsTheSource();
  }
}

// The same command line twice, as a scheduler repeats it: the log left at the
// end must be one whole run's log, not the two runs' lines shuffled together.
TEST_F(OverlappingRuns, SharingOneLogLeaveOneCompleteLog) {
  const fs::path log = root_ / "run.log";
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(destination_);
    fs::remove(log);

    if (!RaceTwo(log, log)) continue;

    const LogFacts facts = ParseCleanLog(ReadBytes(log), source_, destination_, log);
    ExpectEveryFileOnce(facts, "the log");
    ExpectDestinationIsTheSource();
  }
}

// A first backup onto a new drive: the destination's folder does not exist
// yet, and the first run makes it while the second is starting. Whichever
// folder each run finds to keep the other out, they must still take turns.
// The second starts a little later each round, so that some rounds find the
// folders made and some do not.
TEST_F(OverlappingRuns, IntoAFolderNotMadeYetBothEndCleanAndTogetherCopyEveryFile) {
  destination_ = root_ / "new drive" / "recordings" / "backup";
  const fs::path firstLog = root_ / "first.log";
  const fs::path secondLog = root_ / "second.log";
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    const auto stagger = std::chrono::milliseconds(100 * round);
    SCOPED_TRACE("round " + std::to_string(round) + ", second started " + std::to_string(stagger.count()) +
                 " ms later");
    fs::remove_all(root_ / "new drive");
    fs::remove(firstLog);
    fs::remove(secondLog);

    if (!RaceTwo(firstLog, secondLog, stagger)) continue;

    const LogFacts first = ParseCleanLog(ReadBytes(firstLog), source_, destination_, firstLog);
    const LogFacts second = ParseCleanLog(ReadBytes(secondLog), source_, destination_, secondLog);
    ExpectEveryFileOnce(first, "the first log");
    ExpectEveryFileOnce(second, "the second log");
    ExpectDestinationIsTheSource();
  }
}

// Any account can open the folders above a destination and flock them
// (`flock -o -x / sleep 1d`, run by nobody): that must keep no run waiting.
TEST_F(OverlappingRuns, AnotherAccountsFlocksOnTheDestinationsFoldersKeepNoRunWaiting) {
  if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "holding the folders as the account nobody needs root, that account and setpriv";
  fs::create_directories(destination_);
  // One shell holds them all, from "/" down to the destination, then
  // becomes the sleep that a kill ends. Exclusive from the test's own
  // folder down; shared above it, where an exclusive flock would also stall
  // any other program on this machine that locks folders, and would wait
  // while one holds them. Either kind kept a run that locked the folders
  // themselves waiting.
  std::string script;
  std::vector<fs::path> levels;
  for (fs::path level = destination_;; level = level.parent_path()) {
    levels.insert(levels.begin(), level);
    if (level == level.root_path()) break;
  }
  ASSERT_LE(levels.size(), 7u) << "one shell descriptor (3 to 9) per level";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string fd = std::to_string(3 + i);
    const bool own = levels[i].string().starts_with(root_.string());
    script += "exec " + fd + "<'" + levels[i].string() + "' && flock " + (own ? "-x " : "-s ") + fd + " && ";
  }
  script += "exec sleep 600";
  RunningChild holder("/usr/bin/setpriv",
                      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c", script},
                      {"PATH=/usr/bin:/bin"}, root_ / "capture");
  // Held once the destination itself is.
  for (;;) {
    const int fd = ::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    if (held) break;
    ASSERT_TRUE(holder.Running() && holder.SinceStart() < std::chrono::seconds(20))
        << "the holder did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  const fs::path log = root_ / "run.log";
  const ChildResult run = Start(log).Wait(std::chrono::seconds(60));

  ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  const LogFacts facts = ParseCleanLog(ReadBytes(log), source_, destination_, log);
  ExpectEveryFileOnce(facts, "the log");
}

}  // namespace
