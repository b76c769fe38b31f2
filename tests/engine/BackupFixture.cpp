/*
 * Runs backup jobs on a temporary folder tree and turns the logs they leave into text that can be
 * compared. SetUp creates the tree and installs fixed clocks and date separators; TearDown must
 * release the clocks, which point into the fixture. Run copies a JobSetup into a request, starts
 * the job and serves its calls until Terminated arrives, then reads the log. The job's thread and
 * the test's thread share job_ and the clock values, which are atomic for that reason. Lines and
 * Body mask the times and pick out the part a test compares.
 */
#include "BackupFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

#include "platform/DateTime.h"
#include "platform/FileSearch.h"
#include "platform/Text.h"

TBackupRange MakeRange(const std::string& startDay, const std::string& endDay, const std::string& startTime,
                       const std::string& endTime) {
  TBackupRange range;
  range.StartDateText = platform::FromNative(startDay);
  range.EndDateText = platform::FromNative(endDay);
  range.StartTimeText = platform::FromNative(startTime);
  range.EndTimeText = platform::FromNative(endTime);
  // The digits are cut at fixed places: "20241230" gives 2024, 12 and 30. A text with no number at
  // one of them makes substr or stoi throw.
  range.StartDate = platform::EncodeDate(std::stoi(startDay.substr(0, 4)),
                                         static_cast<unsigned>(std::stoi(startDay.substr(4, 2))),
                                         static_cast<unsigned>(std::stoi(startDay.substr(6, 2))));
  return range;
}

std::string FolderText(const fs::path& folder) { return Narrow(Wide(folder)) + kSep; }

std::string Narrow(std::u16string_view text) { return platform::ToNative(text); }

std::string MaskTimes(const std::string& line) {
  // Static, so each pattern is built once and not for every line. The dots between the digits
  // accept any separator.
  static const std::regex prefix(R"(^\d\d.\d\d.\d\d )");
  static const std::regex stamp(R"(^(Started: {5}|Completed: {5})\d\d.\d\d.\d\d \d\d.\d\d.\d\d $)");
  static const std::regex elapsed(R"(^Elapsed time:  \d\d.\d\d.\d\d$)");
  // $1 keeps the label with its five spaces, so "Started:     12/31/24 14:03:07 " keeps its width
  // and its space at the end.
  if (std::regex_match(line, stamp)) return std::regex_replace(line, stamp, "$1mm/dd/yy hh:nn:ss ");
  if (std::regex_match(line, elapsed)) return "Elapsed time:  hh:mm:ss";
  // A line without a time at its start comes back unchanged.
  return std::regex_replace(line, prefix, "hh:nn:ss ", std::regex_constants::format_first_only);
}

std::string MaskLog(const std::string& log) {
  std::string masked;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    masked += MaskTimes(log.substr(start, end - start));
    if (end < log.size()) masked += "\r\n";
    // If the last piece had no CR LF, end is log.size(), so start lands beyond it and the loop
    // ends.
    start = end + 2;
  }
  return masked;
}

std::vector<std::string> RunResult::Lines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Log.size()) {
    const std::size_t end = Log.find("\r\n", start);
    // Unlike MaskLog, this demands a CR LF after the last line too. The failure does not stop the
    // test: the lines before the tail are returned, the tail is not. An empty log gives no lines
    // and no failure.
    if (end == std::string::npos) {
      ADD_FAILURE() << "the log does not end with CR LF: " << Log.substr(start);
      break;
    }
    std::string line = Log.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "an LF without its CR in: " << line;
    lines.push_back(MaskTimes(line));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> RunResult::Body() const {
  const std::vector<std::string> lines = Lines();
  const std::string hyphens(59, '-');
  std::vector<std::size_t> rules;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == hyphens) rules.push_back(i);
  }
  if (rules.size() != 2) {
    ADD_FAILURE() << "expected two lines of hyphens, found " << rules.size() << " in:\n" << Log;
    return {};
  }
  // The header ends with an empty line after the first rule; the summary
  // starts with one before the second.
  const std::size_t first = rules[0] + 2;
  std::size_t last = rules[1];
  if (last > first && lines[last - 1].empty()) --last;
  return {lines.begin() + static_cast<std::ptrdiff_t>(first),
          lines.begin() + static_cast<std::ptrdiff_t>(last)};
}

void BackupFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have "/" in their names, which would ask for nested folders;
  // create_directory makes one level only.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // A folder no earlier run left: a kept one must stay as it was.
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0;; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("tvx-engine-" + name + "-" + std::to_string(random()));
    std::error_code error;
    // False without an error means the name is taken, so another number is tried. root_ is set
    // only once a folder is really created; if the assertion gives up, it stays empty and TearDown
    // removes nothing.
    if (fs::create_directory(candidate, error)) {
      root_ = candidate;
      break;
    }
    ASSERT_LT(attempt, 100) << candidate << ": " << error.message();
  }
  MakeFolder(Source());
  MakeFolder(root_ / "logs");

  platform::SetMainThread();
  platform::SetSynchronizeWaker({});
  // Fixed separators keep the log's dates and times independent of the machine's locale.
  platform::SetFormatSettings(platform::TFormatSettings{u'/', u':'});
  SetNow(platform::EncodeDate(2024, 12, 31) + platform::EncodeTime(14, 3, 7));
  // The hook runs before the value is loaded, so a hook that calls SetNow or AdvanceClock changes
  // the very reading that triggered it.
  platform::SetClock([this] {
    if (ClockHook) ClockHook();
    return now_.load();
  });
  platform::SetSteadyClock([this] { return steady_.load(); });
}

void BackupFixture::TearDown() {
  // Both clocks captured this, so they must be replaced before the fixture is destroyed.
  platform::SetClock({});
  platform::SetSteadyClock({});
  platform::SetFormatSettings(platform::LocaleFormatSettings());
  if (!HasFailure() && !root_.empty()) {
    std::error_code ignored;
    // A read-only folder inside would stop the removal for anyone but root.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      // Done before the iterator moves on, because it opens a folder only when it steps into it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }
}

JobSetup BackupFixture::DefaultJob() const {
  JobSetup setup;
  setup.SourcePath = Wide(Source());
  // SetUp creates the source and the log folder but not this one, so a run starts without its
  // destination unless the test makes it.
  setup.DestinationPath = Wide(Dest());
  setup.LogFileName = Wide(LogPath());
  setup.Range = MakeRange("20241230", "20241231");
  return setup;
}

RunResult BackupFixture::Run(const JobSetup& setup) {
  RunResult result;
  platform::SetMainThread();

  TBackupRequest request;
  request.SourcePath = setup.SourcePath;
  request.DestinationPath = setup.DestinationPath;
  request.LogFileName = setup.LogFileName;
  request.Range = setup.Range;
  request.CatchUp = setup.CatchUp;
  request.Preview = setup.Preview;
  request.NoCreate = setup.NoCreate;
  request.Verify = setup.Verify;
  request.ReportFileName = setup.ReportFileName;
  request.MetricsFileName = setup.MetricsFileName;
  request.Limits = setup.Limits;

  TCopyFilesThread::THandlers handlers;
  // Set on the worker, read here only after the run has ended.
  handlers.StatusPosted = [&](const std::u16string& status) {
    result.Statuses.push_back(status);
    if (setup.OnStatus) setup.OnStatus(status, *job_.load());
  };
  handlers.Terminated = [&](const TBackupResult& ended) {
    result.Terminated = true;
    result.FilesCopied = ended.FilesCopied;
    result.FilesSkipped = ended.FilesSkipped;
    result.FileErrors = ended.FileErrors;
    result.DirErrors = ended.DirErrors;
    result.NotRunReason = ended.NotRunReason;
    result.Outcome = ended.Outcome;
    result.Ended = ended;
  };
  handlers.Noticed = [&](const std::u16string& text, TNoticeKind kind) {
    result.Notices.push_back({text, kind == TNoticeKind::kFailure});
  };

  {
    TCopyFilesThread job(request, handlers);
    if (setup.CancelBeforeStart) job.RequestStop();
    // Stored before Start: StatusPosted dereferences job_ on the worker, and the first status may
    // come at once.
    job_.store(&job);
    job.Start();

    // Real time, not the fixture's steady clock, which stands still unless a test advances it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::u16string shown;
    while (!result.Terminated) {
      if (std::chrono::steady_clock::now() > deadline) {
        // The job still refers to this frame; nothing sane can follow.
        std::fprintf(stderr, "the backup run did not end within 60 s\n");
        std::abort();
      }
      platform::CheckSynchronize(20);
      // As a window's status timer does.
      if (job.TakeStatus(shown)) result.Shown.push_back(shown);
    }
    // The run's last text, as the window shows it before it learns of the end.
    if (job.TakeStatus(shown)) result.Shown.push_back(shown);
  }
  // Cleared after the block has destroyed the job, so destruction still sees a valid pointer.
  job_.store(nullptr);

  // Only a file is read: a pipe at the log's name would block the test.
  result.LogExists = !setup.LogFileName.empty() && fs::is_regular_file(PathOf(setup.LogFileName));
  if (result.LogExists) result.Log = ReadFile(PathOf(setup.LogFileName));
  return result;
}

void BackupFixture::MakeFile(const fs::path& path, std::size_t size, const platform::TFileTime& lastWrite,
                             char fill) {
  fs::create_directories(path.parent_path());
  {
    // The block closes the stream before SetTimes; a later flush would replace the chosen write
    // time with the current one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, fill);
    ASSERT_TRUE(out.good()) << path;
  }
  SetTimes(path, lastWrite, lastWrite);
}

void BackupFixture::MakeFolder(const fs::path& path) { fs::create_directories(path); }

std::string BackupFixture::ReadFile(const fs::path& path) {
  // Binary mode keeps CR LF untouched on every platform, which Lines relies on. A file that cannot
  // be opened reads as an empty string, without a failure.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> BackupFixture::ListingOrder(const fs::path& folder) {
  std::vector<std::string> names;
  platform::TFileSearch search;
  // FindFirst already delivers an entry, hence the do loop. If it finds nothing, the list is
  // empty.
  if (search.FindFirst(Wide(folder / "*"), platform::faAnyFile)) {
    do {
      const std::string name = Narrow(search.Rec().Name);
      if (name != "." && name != "..") names.push_back(name);
    } while (search.FindNext());
  }
  return names;
}

platform::TFileTime LocalTime(int year, int month, int day, int hour, int minute, int second,
                              long nanoseconds) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: December 2024 is 124 and 11.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime decide whether daylight saving applies on that date; a fixed 0 would put summer
  // times an hour off.
  local.tm_isdst = -1;
  return platform::TFileTime{std::mktime(&local), nanoseconds};
}
