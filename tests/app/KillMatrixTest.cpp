// The real executable killed with SIGKILL part-way through a backup, as a
// power cut of the process (an operator's kill -9, the out-of-memory killer, a
// scheduler's time limit) would end it. Whatever moment the kill strikes, a
// visible name in the destination must hold a whole file, and one more run
// must finish the job with nothing left behind.
//
// The kill moments are random; the seed is printed with every failure and
// TARNIVOX_KILL_SEED=<seed> repeats them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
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
constexpr int kKillPoints = 8;
constexpr int kMaximumAge = 3;
constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kProblemsShown = 20;
constexpr std::time_t kDay = 24 * 3600;

bool SameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct TreeFile {
  std::string path;  // relative to the source folder
  int seed;          // of its bytes
  std::size_t size;
  std::timespec time;
};

// A copy with the right bytes but another time would be copied again or,
// worse, skipped forever after a later change; so both must match.
bool SameFileAs(const fs::path& copy, const fs::path& original) {
  return SameBytes(copy, original) && SameTime(LastWriteTime(copy), LastWriteTime(original));
}

std::string Listed(const std::vector<std::string>& problems) {
  std::ostringstream text;
  text << problems.size() << " problem(s):";
  for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) text << "\n  " << problems[i];
  if (problems.size() > kProblemsShown) text << "\n  ...";
  return text.str();
}

class KillMatrix : public ProgramFixture {
 protected:
  KillMatrix() : ProgramFixture("kill") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    previous_ = root_ / "previous backup";
    log_ = root_ / "run.log";
    if (const char* given = std::getenv("TARNIVOX_KILL_SEED"))
      seed_ = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    else
      seed_ = std::random_device{}();
    random_.seed(seed_);
  }

  void TearDown() override {
    removals_.clear();  // joins them
    if (HasFailure())
      std::cerr << "Kill seed " << seed_ << " (repeat with TARNIVOX_KILL_SEED=" << seed_ << ")\n";
    ProgramFixture::TearDown();
  }

  std::vector<std::string> Arguments() const {
    return {source_.string(), destination_.string(), "/Maxage:" + std::to_string(kMaximumAge),
            "/Log:" + log_.string()};
  }

  RunningChild Start() { return RunningChild(TarnivoxProgram(), Arguments(), env_, root_ / "capture"); }

  // Three channels, the three days of the range, 24 recordings
  // a day folder of sizes from nothing to a few hundred KiB, and every
  // fortieth a long recording of several MiB.
  void BuildTree() {
    std::uniform_int_distribution<long> nanoseconds(0, 999'999'999);
    std::uniform_real_distribution<double> smallSizeExponent(2.0, 18.0);  // 4 B .. 256 KiB
    std::uniform_int_distribution<std::size_t> largeSize(2 * kMiB, 4 * kMiB);
    int index = 0;
    for (const char* channel : {"Chan1", "Chan2", "Chan3"}) {
      for (int day = -2; day <= 0; ++day) {
        for (int i = 0; i < 24; ++i, ++index) {
          const int secondOfDay = 8 * 3600 + i * 97;
          const int hour = secondOfDay / 3600, minute = secondOfDay / 60 % 60, second = secondOfDay % 60;
          char name[32];
          std::snprintf(name, sizeof name, "%02d%02d%02d.wav", hour, minute, second);
          std::size_t size = index % 40 == 0 ? largeSize(random_)
                             : index % 50 == 7
                                 ? 0
                                 : static_cast<std::size_t>(std::exp2(smallSizeExponent(random_)));
          TreeFile file{std::string(channel) + "/" + DayText(day) + "/" + name, index, size,
                        TimeBeforeNow(3 * kDay - 60 * index, nanoseconds(random_))};
          WriteFileWithTime(source_ / file.path, SampleBytes(file.seed, file.size), file.time);
          tree_.push_back(file);
        }
      }
    }
  }

  // New data and a later time for a third of the recordings and every long
  // one: some keep their size, so that only the bytes tell the copies apart.
  void ChangeSomeOfTheTree() {
    for (std::size_t i = 0; i < tree_.size(); ++i) {
      TreeFile& file = tree_[i];
      if (i % 3 != 1 && file.size < kMiB) continue;
      file.seed += 1000;
      if (i % 2 == 0) file.size += 4096 + i;
      file.time.tv_sec += 3600;
      WriteFileWithTime(source_ / file.path, SampleBytes(file.seed, file.size), file.time);
    }
  }

  // ".<name>.tvxpart", a regular file beside where <name> belongs.
  bool IsTemporaryOfASource(const fs::path& path, const std::set<std::string>& sourceFiles) const {
    const std::string name = path.filename().string();
    const std::string suffix = ".tvxpart";
    if (!fs::is_regular_file(fs::symlink_status(path)) || !name.ends_with(suffix) ||
        name.size() <= 1 + suffix.size())
      return false;
    const fs::path copied = path.parent_path() / name.substr(1, name.size() - 1 - suffix.size());
    return sourceFiles.contains(copied.lexically_relative(destination_).string());
  }

  std::set<std::string> SourceFiles() const {
    std::set<std::string> files;
    for (const TreeFile& file : tree_) files.insert(file.path);
    return files;
  }

  // Right after a kill: every visible file is a whole copy of its source, or
  // (for an update) the previous backup's copy unchanged; hidden entries may
  // only be the copier's temporaries of files of that folder.
  std::vector<std::string> PartialFiles(bool update) const {
    const std::set<std::string> sourceFiles = SourceFiles();
    std::vector<std::string> problems;
    if (!fs::exists(destination_)) return problems;
    for (auto entry = fs::recursive_directory_iterator(destination_);
         entry != fs::recursive_directory_iterator(); ++entry) {
      const std::string relative = entry->path().lexically_relative(destination_).string();
      const std::string name = entry->path().filename().string();
      if (name.starts_with('.')) {
        if (!IsTemporaryOfASource(entry->path(), sourceFiles))
          problems.push_back("unexpected hidden entry " + relative);
        if (entry->is_directory()) entry.disable_recursion_pending();
        continue;
      }
      if (entry->is_directory()) {
        if (!fs::is_directory(source_ / relative)) problems.push_back("folder without a source " + relative);
        continue;
      }
      if (!entry->is_regular_file() || !sourceFiles.contains(relative)) {
        problems.push_back("entry without a source " + relative);
        continue;
      }
      if (SameFileAs(entry->path(), source_ / relative)) continue;
      if (update && SameFileAs(entry->path(), previous_ / relative)) continue;
      problems.push_back(relative + " (" + std::to_string(fs::file_size(entry->path())) + " bytes of " +
                         std::to_string(fs::file_size(source_ / relative)) +
                         ") is neither its source nor its previous copy");
    }
    return problems;
  }

  // How far the killed run got: files whose copy is their source's.
  std::size_t CopiesDone() const {
    std::size_t done = 0;
    for (const TreeFile& file : tree_)
      done += SameFileAs(destination_ / file.path, source_ / file.path) ? 1 : 0;
    return done;
  }

  // After a completed run: the destination is the source, file for file,
  // nothing hidden is left, and the log tells of a clean run over all files.
  void ExpectCompleteBackup(const std::string& when) {
    SCOPED_TRACE(when);
    std::vector<std::string> problems;
    std::set<std::string> visible;
    for (const std::string& file : FilesBelow(destination_))
      if (file.find("/.") == std::string::npos && !file.starts_with('.')) visible.insert(file);
    EXPECT_EQ(visible, SourceFiles());
    for (const TreeFile& file : tree_)
      if (!SameFileAs(destination_ / file.path, source_ / file.path))
        problems.push_back(file.path + " differs from its source in its bytes or its time");
    EXPECT_TRUE(problems.empty()) << Listed(problems);
    const std::set<std::string> hidden = HiddenEntriesBelow(destination_);
    EXPECT_TRUE(hidden.empty()) << "leftover: " << *hidden.begin() << " and " << hidden.size() - 1 << " more";

    const std::string log = ReadBytes(log_);
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(log, counts,
                                  std::regex("\r\nFiles Copied:  ([0-9]+)\r\nFiles Skipped: ([0-9]+)\r\n"
                                             "Dir\\. Errors:   0\r\nFile Errors:   0\r\nElapsed time:  ")))
        << "the log lacks a clean summary:\n"
        << log;
    EXPECT_EQ(std::stoul(counts[1]) + std::stoul(counts[2]), tree_.size()) << log;
  }

  // Clears the way for the next kill point. A few hundred unlinks can take a
  // second on a busy disk; they run aside while the test goes on.
  void DiscardDestination() {
    fs::remove(log_);
    if (!fs::exists(destination_)) return;
    const fs::path discarded = root_ / ("discarded " + std::to_string(removals_.size()));
    fs::rename(destination_, discarded);
    removals_.emplace_back([discarded] {
      std::error_code ignored;
      fs::remove_all(discarded, ignored);
    });
  }

  // What a copy killed on an earlier night leaves behind: the temporary of a
  // long recording, half written. Whichever run comes next must take it over
  // and leave nothing of it.
  void PlantLeftoverTemporary() {
    for (const TreeFile& file : tree_) {
      if (file.size < kMiB) continue;
      const fs::path path(file.path);
      WriteFileWithTime(destination_ / path.parent_path() / ("." + path.filename().string() + ".tvxpart"),
                        SampleBytes(file.seed, file.size / 2), TimeBeforeNow(60, 0));
      return;
    }
  }

  // A run to its end, as a scheduler's next night would start it.
  ChildResult CompleteRun() {
    ChildResult run = Start().Wait(kDeadline);
    EXPECT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
    return run;
  }

  // When the work of a run lies: from the moment its log appears (a run
  // begins its log as it begins to work) to the moment the log gets its
  // summary. Before, the program is starting; after, it stays open for a
  // second before it closes, as an unattended run always has. A kill in
  // either would find nothing to interrupt.
  struct WorkTimes {
    double start = -1;
    double end = -1;
  };

  WorkTimes TimedRun() {
    RunningChild child = Start();
    WorkTimes work;
    while (child.Running() && child.SinceStart() < kDeadline) {
      const double now = child.SinceStart().count();
      if (work.start < 0 && fs::exists(log_)) work.start = now;
      if (work.end < 0 && ReadBytes(log_).find("\r\nElapsed time:  ") != std::string::npos) work.end = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const ChildResult run = child.Wait(kDeadline);
    EXPECT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
    EXPECT_TRUE(work.start >= 0 && work.end >= work.start) << "the log never got its summary";
    return work;
  }

  // The kill points: each starts from the state prepare() makes, kills a run
  // at a random moment within an uninterrupted run's work, checks what the
  // kill left, then completes the backup with one more run.
  void KillAtRandomPoints(bool update, const std::function<void()>& prepare) {
    SCOPED_TRACE("kill seed " + std::to_string(seed_));
    prepare();
    const WorkTimes work = TimedRun();
    ExpectCompleteBackup("the uninterrupted run");
    if (HasFailure()) return;

    std::cout << "An uninterrupted run worked from " << work.start << " s to " << work.end << " s; kill seed "
              << seed_ << "\n";
    std::uniform_real_distribution<double> killDelay(work.start, work.end);
    for (int point = 0; point < kKillPoints; ++point) {
      prepare();
      const double delay = killDelay(random_);
      const std::string when = "kill point " + std::to_string(point) + " at " + std::to_string(delay) + " s";
      SCOPED_TRACE(when);
      const ChildResult killed = Start().KillAfter(std::chrono::duration<double>(delay));
      if (killed.finished) {
        // Started late or ran fast: then it must have ended cleanly.
        std::cout << when << ": the run ended before the kill\n";
        EXPECT_TRUE(killed.exited && killed.exitStatus == 0) << killed.Describe();
      }
      const std::vector<std::string> problems = PartialFiles(update);
      EXPECT_TRUE(problems.empty()) << "after the kill: " << Listed(problems);
      std::cout << when << ": " << CopiesDone() << " of " << tree_.size() << " files done, "
                << HiddenEntriesBelow(destination_).size() << " temporaries\n";

      CompleteRun();
      ExpectCompleteBackup("the run after " + when);
      if (HasFailure()) return;
    }
  }

  fs::path previous_;
  fs::path log_;
  unsigned seed_ = 0;
  std::mt19937 random_;
  std::vector<TreeFile> tree_;
  std::vector<std::jthread> removals_;
};

TEST_F(KillMatrix, FirstCopyKilledAnywhereLeavesOnlyWholeFilesAndIsFinishedByTheNextRun) {
  BuildTree();
  KillAtRandomPoints(false, [&] {
    DiscardDestination();
    PlantLeftoverTemporary();
  });
}

TEST_F(KillMatrix, UpdateKilledAnywhereKeepsEachOldCopyOrTheNewOneAndIsFinishedByTheNextRun) {
  BuildTree();
  {
    RunningChild first(TarnivoxProgram(), {source_.string(), previous_.string(), "/Maxage:3"}, env_,
                       root_ / "capture");
    const ChildResult run = first.Wait(kDeadline);
    ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  }
  ASSERT_EQ(FilesBelow(previous_), SourceFiles());
  ChangeSomeOfTheTree();
  KillAtRandomPoints(true, [&] {
    DiscardDestination();
    CopyTreeWithTimes(previous_, destination_);
    PlantLeftoverTemporary();
  });
}

}  // namespace
