// Catch-up: a run also backs up the days since the last complete backup into
// its destination, and only a complete run moves that mark.

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BackupFixture.h"
#include "engine/DayText.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

const std::string kMarkName = ".tarnivox-backup-catch-up";

class CatchUp : public BackupFixture {
 protected:
  // One recording in Chan1 for each day from the first to the last.
  void RecordDays(int firstDay, int lastDay) {
    for (int day = firstDay; day <= lastDay; ++day) {
      const platform::TDateTime date = platform::EncodeDate(2024, 11, 1) + (day - 1);
      MakeFile(Source() / "Chan1" / Narrow(DayText(date)) / "100000.wav", 100,
               LocalTime(2024, 11, 1, 10, 0, 0));
    }
  }
  // A catch-up run on the given day of November 2024 (32 = 2 December ...),
  // whose range is that day and the two before it.
  RunResult RunOn(int day, const fs::path& destination, const std::u16string& source = u"") {
    const platform::TDateTime today = platform::EncodeDate(2024, 11, 1) + (day - 1);
    SetNow(today + platform::EncodeTime(2, 0, 0));
    JobSetup job = DefaultJob();
    if (!source.empty()) job.SourcePath = source;
    job.DestinationPath = Wide(destination);
    job.Range = MakeRange(Narrow(DayText(today - 2)), Narrow(DayText(today)));
    job.CatchUp = true;
    return Run(job);
  }
  static std::set<std::string> DaysIn(const fs::path& destination) {
    std::set<std::string> days;
    if (!fs::exists(destination / "Chan1")) return days;
    for (const auto& entry : fs::directory_iterator(destination / "Chan1"))
      days.insert(entry.path().filename().string());
    return days;
  }
  static std::set<std::string> Days(int firstDay, int lastDay) {
    std::set<std::string> days;
    for (int day = firstDay; day <= lastDay; ++day)
      days.insert(Narrow(DayText(platform::EncodeDate(2024, 11, 1) + (day - 1))));
    return days;
  }
  std::string Mark(const fs::path& destination) const { return ReadFile(destination / kMarkName); }
  std::string MarkOf(const std::string& day) const {
    return "Tarnivox Backup catch-up mark 1\n" + day + " " + Source().string() + "\n";
  }
};

TEST_F(CatchUp, AGapOfTwentyDaysIsBackedUpWholeAndMovesTheMark) {
  RecordDays(1, 30);
  RunResult first = RunOn(10, Dest());
  EXPECT_EQ(first.Body().front(), "hh:nn:ss Catch-up: no complete backup recorded here yet");
  EXPECT_EQ(first.Body().back(), "hh:nn:ss Catch-up: backed up completely up to 20241109");
  EXPECT_EQ(Mark(Dest()), MarkOf("20241109"));

  // The destination was away for twenty days: the run's own range starts on
  // the 28th, the catch-up on the 10th.
  RunResult second = RunOn(30, Dest());
  EXPECT_EQ(second.Body().front(),
            "hh:nn:ss Catch-up: the last complete backup here ends 20241109, starting at 20241110");
  EXPECT_EQ(second.FilesCopied, 20);
  EXPECT_EQ(second.FilesSkipped, 1);  // the 10th, copied by the first run while it was under way
  EXPECT_EQ(DaysIn(Dest()), Days(8, 30));
  EXPECT_EQ(Mark(Dest()), MarkOf("20241129"));
  EXPECT_NE(second.Log.find("Start Date:  20241110\r\nStart Time:  000000\r\n"), std::string::npos);

  // The next night finds nothing to catch up.
  RunResult third = RunOn(31, Dest());
  EXPECT_EQ(third.Body().front(),
            "hh:nn:ss Catch-up: the last complete backup here ends 20241129, nothing to catch up");
  EXPECT_EQ(Mark(Dest()), MarkOf("20241130"));
}

// A scheduled task and a person at the window may spell the source apart:
// neither a separator at its end nor, where paths ignore it, letter case
// makes it another source.
TEST_F(CatchUp, TheSameSourceSpelledAnotherWayKeepsItsMark) {
  RecordDays(1, 12);
  RunOn(10, Dest());
  std::u16string upper = Wide(Source());
  for (char16_t& c : upper) c = platform::FoldCase(c);
  std::vector<std::pair<const char*, std::u16string>> spellings = {
      {"with a separator at its end", platform::IncludeTrailingPathDelimiter(Wide(Source()))}};
  // Where case counts, the upper-case path names another folder, not there.
  if (!platform::PathsAreCaseSensitive()) spellings.emplace_back("in upper case", upper);
  int day = 11;
  for (const auto& [spelling, source] : spellings) {
    SCOPED_TRACE(spelling);
    const RunResult run = RunOn(day++, Dest(), source);
    EXPECT_TRUE(run.Body().front().starts_with("hh:nn:ss Catch-up: the last complete backup here ends"))
        << run.Body().front();
    const std::string mark = Mark(Dest());
    EXPECT_EQ(std::count(mark.begin(), mark.end(), '\n'), 2) << "one line per source:\n" << mark;
  }
}

TEST_F(CatchUp, ARunWithErrorsOrAStopKeepsTheMark) {
  RecordDays(1, 30);
  RunOn(10, Dest());
  // A file where a day folder must be made: that day cannot be backed up.
  std::ofstream(Dest() / "Chan1" / "20241120") << "in the way";
  RunResult failed = RunOn(30, Dest());
  EXPECT_EQ(failed.DirErrors, 1);
  EXPECT_EQ(failed.Body().back(), "hh:nn:ss Catch-up: the mark stays at 20241109, as the backup had errors");
  EXPECT_EQ(Mark(Dest()), MarkOf("20241109"));

  fs::remove(Dest() / "Chan1" / "20241120");
  JobSetup job = DefaultJob();
  SetNow(platform::EncodeDate(2024, 11, 30) + platform::EncodeTime(2, 0, 0));
  job.Range = MakeRange("20241128", "20241130");
  job.CatchUp = true;
  job.OnStatus = [](const std::u16string& status, TCopyFilesThread& running) {
    if (status.starts_with(u"Copying: ")) running.RequestStop();
  };
  RunResult stopped = Run(job);
  EXPECT_EQ(stopped.Body().back(),
            "hh:nn:ss Catch-up: the mark stays at 20241109, as the backup was cancelled");
  EXPECT_EQ(Mark(Dest()), MarkOf("20241109"));

  // The next complete run still catches up from the 10th.
  RunResult complete = RunOn(30, Dest());
  EXPECT_EQ(complete.Body().front(),
            "hh:nn:ss Catch-up: the last complete backup here ends 20241109, starting at 20241110");
  EXPECT_EQ(DaysIn(Dest()), Days(8, 30));
}

TEST_F(CatchUp, TwoDestinationsUsedInTurnEachCatchUpOnTheirOwn) {
  RecordDays(1, 30);
  const fs::path diskA = Root() / "diskA";
  const fs::path diskB = Root() / "diskB";
  RunOn(5, diskA);
  RunOn(12, diskB);
  RunOn(19, diskA);
  RunOn(26, diskB);
  EXPECT_EQ(DaysIn(diskA), Days(3, 19));
  EXPECT_EQ(DaysIn(diskB), Days(10, 26));
  EXPECT_EQ(Mark(diskA), MarkOf("20241118"));
  EXPECT_EQ(Mark(diskB), MarkOf("20241125"));
}

TEST_F(CatchUp, AMarkItCannotUseMeansANormalRunAndALogLine) {
  struct Case {
    const char* content;
    const char* line;
    bool rewritten;  // by the complete run, or left alone
  };
  const std::string mark = Narrow(LogName(Wide(Dest() / kMarkName)));
  const Case cases[] = {
      {"my own notes\n", "is not this program's mark; it is left alone, no catch-up", false},
      {"Tarnivox Backup catch-up mark 1\n2024111 /x\n", "is damaged; no catch-up in this run", true},
      {"Tarnivox Backup catch-up mark 1\n20241131 /x\n", "is damaged; no catch-up in this run", true},
  };
  RecordDays(1, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    fs::remove_all(Dest());
    fs::create_directories(Dest());
    std::ofstream(Dest() / kMarkName, std::ios::binary) << c.content;
    RunResult result = RunOn(30, Dest());
    EXPECT_EQ(result.Body().front(), "hh:nn:ss Catch-up: " + mark + " " + c.line);
    EXPECT_EQ(DaysIn(Dest()), Days(28, 30));
    EXPECT_EQ(Mark(Dest()), c.rewritten ? MarkOf("20241129") : c.content);
  }
}

// A clock once set ahead left a mark in the future: believed, it would say
// "nothing to catch up" every night until then. The run goes on as if this
// source had no mark, and its complete run puts the real day in its place;
// another source's line stays as it is.
TEST_F(CatchUp, AMarkAfterTheRunsDayIsDamagedAndReplaced) {
  const std::string mark = Narrow(LogName(Wide(Dest() / kMarkName)));
  const std::string other = "29991231 /other\n";
  struct Case {
    const char* day;
    std::string line;
    std::set<std::string> days;
  } cases[] = {
      {"29991231",
       "Catch-up: " + mark +
           " is damaged (29991231 is later than the run's day); taken as no complete backup of this source",
       Days(28, 30)},
      {"20241201",
       "Catch-up: " + mark +
           " is damaged (20241201 is later than the run's day); taken as no complete backup of this source",
       Days(28, 30)},
      // The run's own day is no later: believed, as a clock set back a day
      // is harmless.
      {"20241130", "Catch-up: the last complete backup here ends 20241130, nothing to catch up",
       Days(28, 30)},
  };
  RecordDays(1, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    fs::remove_all(Dest());
    fs::create_directories(Dest());
    std::ofstream(Dest() / kMarkName, std::ios::binary) << MarkOf(c.day) + other;
    const RunResult result = RunOn(30, Dest());
    EXPECT_EQ(result.Body().front(), "hh:nn:ss " + c.line);
    EXPECT_EQ(DaysIn(Dest()), c.days);
    EXPECT_EQ(result.FileErrors, 0);
  }
  // The first two wrote the day the run reached, beside the other source.
  fs::remove_all(Dest());
  fs::create_directories(Dest());
  std::ofstream(Dest() / kMarkName, std::ios::binary) << MarkOf("29991231") + other;
  RunOn(30, Dest());
  const std::string written = Mark(Dest());
  EXPECT_NE(written.find(other), std::string::npos) << written;
  EXPECT_NE(written.find("20241129 " + Source().string() + "\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("29991231 " + Source().string()), std::string::npos) << written;
  EXPECT_EQ(RunOn(40, Dest()).Body().front(),
            "hh:nn:ss Catch-up: the last complete backup here ends 20241129, starting at 20241130");
}

TEST_F(CatchUp, ReachesBackOneYearAtMostAndSaysWhatItLeaves) {
  MakeFile(Source() / "Chan1" / "20231215" / "100000.wav", 100, LocalTime(2023, 12, 15, 10, 0, 0));
  MakeFile(Source() / "Chan1" / "20231216" / "100000.wav", 100, LocalTime(2023, 12, 16, 10, 0, 0));
  fs::create_directories(Dest());
  std::ofstream(Dest() / kMarkName, std::ios::binary) << MarkOf("20231201");
  SetNow(platform::EncodeDate(2024, 12, 15) + platform::EncodeTime(2, 0, 0));
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241213", "20241215");
  job.CatchUp = true;

  RunResult result = Run(job);

  EXPECT_EQ(result.Body()[0],
            "hh:nn:ss Catch-up: the last complete backup here ends 20231201, starting at 20231216");
  EXPECT_EQ(result.Body()[1],
            "hh:nn:ss Catch-up: limited to 365 days back; the days 20231202 to 20231215 are not backed up");
  EXPECT_EQ(DaysIn(Dest()), std::set<std::string>{"20231216"});
  EXPECT_EQ(Mark(Dest()), MarkOf("20241214"));
}

}  // namespace
