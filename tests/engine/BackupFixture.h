#pragma once
// Backup runs on real folder trees. Each test gets a fresh folder named after
// it (kept when the test fails, for a look), builds a source and a
// destination tree with chosen times and sizes, runs a job to its end while
// the test's thread serves the job's calls into the main thread, and looks at
// what the run left: the log, the counters, the status texts, the trees.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TCopyFiles.h"
#include "platform/FileTime.h"

namespace fs = std::filesystem;
// The engine's tests speak its names as the engine does.
using namespace engine;  // NOLINT(google-build-using-namespace)

struct RunResult {
  bool Terminated = false;
  int FilesCopied = 0;
  int FilesSkipped = 0;
  int FileErrors = 0;
  int DirErrors = 0;
  std::vector<std::u16string> Statuses;  // every status text the run set, in order
  std::vector<std::u16string> Shown;     // the texts the main thread was given to show
  std::u16string NotRunReason;
  TRunOutcome Outcome = TRunOutcome::kCompleted;
  TBackupResult Ended;  // the whole result
  struct Notice {
    std::u16string Text;
    bool Failure;
    bool operator==(const Notice&) const = default;
  };
  std::vector<Notice> Notices;
  bool LogExists = false;
  std::string Log;  // the log file's bytes

  // The log split at CR LF (an LF without its CR fails the test), with the
  // time values masked: "hh:nn:ss " prefixes and the stamps of the header and
  // the summary.
  std::vector<std::string> Lines() const;
  // The lines between the header and the summary.
  std::vector<std::string> Body() const;
};

struct JobSetup {
  std::u16string SourcePath;
  std::u16string DestinationPath;
  std::u16string LogFileName;
  TBackupRange Range;
  bool CancelBeforeStart = false;
  bool CatchUp = false;
  bool Preview = false;
  bool NoCreate = false;
  bool Verify = false;
  std::u16string ReportFileName;
  std::u16string MetricsFileName;
  TRunLimits Limits;
  // Runs on the worker as each status text is set, before the run goes on.
  std::function<void(const std::u16string& status, TCopyFilesThread& job)> OnStatus;
};

// "20241230" and so on; StartDate follows the start text.
TBackupRange MakeRange(const std::string& startDay, const std::string& endDay,
                       const std::string& startTime = "000000", const std::string& endTime = "235959");

// A path as the wide text the job takes, and back (on POSIX through the
// native bytes, so that names that are not UTF-8 survive).
std::u16string Wide(const fs::path& path);
fs::path PathOf(std::u16string_view text);
std::string Narrow(std::u16string_view text);  // UTF-8, lone surrogates back to their bytes

// The platform's path delimiter, and a folder as log lines and status texts
// show it: native delimiters, one at the end.
inline const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));
std::string FolderText(const fs::path& folder);

// The system's codes for a path that names nothing and for a refused access.
extern const int kErrorNotFound;
extern const int kErrorAccessDenied;

// A line with its time values masked, as RunResult::Lines gives them.
std::string MaskTimes(const std::string& line);
// The whole log with every line masked, CR LF kept.
std::string MaskLog(const std::string& log);

class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const fs::path& Root() const { return root_; }
  fs::path Source() const { return root_ / "src"; }
  fs::path Dest() const { return root_ / "dst"; }
  fs::path LogPath() const { return root_ / "logs" / "backup.log"; }

  // A job over Source(), Dest() and LogPath() for the two days of the worked
  // example, 30 and 31 December 2024, whole days.
  JobSetup DefaultJob() const;
  RunResult Run(const JobSetup& setup);

  // The fixed clock; starts at 31 December 2024 14:03:07. The hook, when
  // set, runs on every clock reading, on whichever thread reads it. SetNow
  // moves local time alone (a clock change); AdvanceClock lets time pass.
  void SetNow(platform::TDateTime now) { now_.store(now); }
  void AdvanceClock(double days) {
    now_.store(now_.load() + days);
    steady_.store(steady_.load() + days);
  }
  std::function<void()> ClockHook;
  // The job of the run in progress (for hooks), null outside a run.
  TCopyFilesThread* CurrentJob() const { return job_.load(); }

  // Tree building. Sizes in bytes; the content is `fill` repeated.
  static void MakeFile(const fs::path& path, std::size_t size, const platform::TFileTime& lastWrite,
                       char fill = 'x');
  static void MakeFolder(const fs::path& path);
  // Hidden as the platform says: on POSIX by a name that begins with ".",
  // which the path must have; on Windows by the attribute, which this sets.
  static void MarkHidden(const fs::path& path);
  static void SetTimes(const fs::path& path, const platform::TFileTime& lastAccess,
                       const platform::TFileTime& lastWrite);
  static std::string ReadFile(const fs::path& path);
  static platform::TFileTime StatTime(const fs::path& path, bool lastAccess = false);
  // The names of a folder in the order a folder search returns them (the
  // order the job meets them), without "." and "..".
  static std::vector<std::string> ListingOrder(const fs::path& folder);

 private:
  fs::path root_;
  std::atomic<platform::TDateTime> now_{0};
  std::atomic<platform::TDateTime> steady_{0};
  std::atomic<TCopyFilesThread*> job_{nullptr};
};

// A local wall-clock time as the file system holds it.
platform::TFileTime LocalTime(int year, int month, int day, int hour, int minute, int second,
                              long nanoseconds = 0);
inline long long Nanoseconds(const platform::TFileTime& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }
