// The run as a whole and its log: header, summary, batching, where the log
// goes and when it is written.

#include <fstream>

#include "engine/RunLog.h"
#include "platform/DateTime.h"
#include "platform/Path.h"
#include "tests/engine/WorkedExample.h"

namespace {

// Most tests here run a whole job through the fixture and compare the log text it returns, or the
// file on disk, with exact bytes. The status callback is their way into the middle of a run: it
// reads the log early or moves the fixture's clock, so elapsed times are exact without waiting.
// RunStamps repeats one such run over a table of separators and durations. The last three tests
// drive TRunLog directly, and each closes a scope before its final check because the destructor
// writes what is still held.
class RunLog : public WorkedExample {};

TEST_F(RunLog, WorkedExampleMatchesByteForByte) {
  MakeTrees();

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(MaskLog(result.Log),
            ExpectedLog(Narrow(Wide(Source())), Narrow(Wide(Dest())), Narrow(Wide(LogPath())), kSep));
  // The log could match while the copies are wrong, so the bytes are compared too; the fill letter
  // and length tell which file's content arrived.
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "093000.wav"), std::string(1000, 'x'));
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "101500.wav"), std::string(32000, 'd'));
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241231" / "080000.wav"), std::string(2000, 's'));
  EXPECT_FALSE(fs::exists(Dest() / "Chan2"));
}

// One row of the stamp table: the length is in days, so 2.0 / 86400 is two seconds, and the stamps
// carry the trailing space that the log prints.
struct StampCase {
  const char* name;
  char16_t dateSeparator;
  double runLengthDays;
  const char* started;
  const char* completed;
  const char* elapsed;
};
// GoogleTest finds this by argument lookup and shows the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class RunStamps : public BackupFixture, public ::testing::WithParamInterface<StampCase> {};

TEST_P(RunStamps, HeaderAndSummaryShowStampsAndElapsedTime) {
  const StampCase& c = GetParam();
  platform::SetFormatSettings(platform::TFormatSettings{c.dateSeparator, u':'});
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241231", "20241231");
  // Each status call adds the full length, so the expected times hold only if the run reports
  // status once; a single empty channel and a one-day range keep it to that.
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) { AdvanceClock(c.runLengthDays); };

  const RunResult result = Run(job);

  const std::string log = result.Log;
  EXPECT_NE(log.find(std::string("\r\nStarted:     ") + c.started + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("\r\n\r\nCompleted:     ") + c.completed + "\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find(std::string("\r\nElapsed time:  ") + c.elapsed + "\r\n"), std::string::npos) << log;
}

// In the last row 25 hours after 14:03:07 is 15:03:07 the next day, while the elapsed time drops
// the whole day and shows 01:00:00. The names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RunStamps,
                         ::testing::Values(StampCase{"slash_two_seconds", u'/', 2.0 / 86400,
                                                     "12/31/24 14:03:07 ", "12/31/24 14:03:09 ", "00:00:02"},
                                           StampCase{"full_stop_date_separator", u'.', 0,
                                                     "12.31.24 14:03:07 ", "12.31.24 14:03:07 ", "00:00:00"},
                                           StampCase{"run_of_25_hours_shows_remainder", u'/', 25.0 / 24,
                                                     "12/31/24 14:03:07 ", "01/01/25 15:03:07 ", "01:00:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunLog, HeaderFirstTenLinesReachTheFileBeforeTheScan) {
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  std::string seenAtFirstStatus;
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) {
    // Only the first non-empty reading is kept, so later status calls cannot replace it with a
    // longer log.
    if (seenAtFirstStatus.empty()) seenAtFirstStatus = ReadFile(LogPath());
  };

  const RunResult result = Run(job);

  const std::string expected =
      Crlf("Source:      " + Source().string() + "\nDestination: " + Dest().string() +
           "\nStart Date:  20241230\nStart Time:  000000\nEnd Date:    20241231\n"
           "End Time:    235959\nLog File:    " +
           LogPath().string() + "\n\nStarted:     12/31/24 14:03:07 \n\n");
  EXPECT_EQ(seenAtFirstStatus, expected);
  EXPECT_EQ(result.Log.substr(0, expected.size()), expected);
}

TEST_F(RunLog, NoLogFileNameWritesNoLogAndTouchesNoFile) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  {
    // The inner scope closes the stream, so the text is on disk before the run starts.
    std::ofstream other(LogPath(), std::ios::binary);
    other << "someone's file";
  }
  JobSetup job = DefaultJob();
  job.LogFileName.clear();

  const RunResult result = Run(job);

  EXPECT_TRUE(result.Terminated);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(ReadFile(LogPath()), "someone's file");
  // The planted file must be the only entry, which also rules out a log under some other name in
  // that folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "logs"), fs::directory_iterator()), 1);
}

TEST_F(RunLog, LogInMissingFolderIsNotCreatedAndTheRunCompletes) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  JobSetup job = DefaultJob();
  job.LogFileName = Wide(Root() / "missing" / "backup.log");

  const RunResult result = Run(job);

  EXPECT_TRUE(result.Terminated);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_FALSE(fs::exists(Root() / "missing"));
  EXPECT_TRUE(fs::exists(Dest() / "Chan1" / "20241230" / "093000.wav"));
}

TEST_F(RunLog, TrailingSeparatorsStayInTheHeaderButNotInFolderLines) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  JobSetup job = DefaultJob();
  job.SourcePath += platform::PathDelimiter();
  job.DestinationPath += platform::PathDelimiter();

  const RunResult result = Run(job);

  const auto lines = result.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Source:      " + Source().string() + kSep);
  EXPECT_EQ(lines[1], "Destination: " + Dest().string() + kSep);
  // The folder lines match those of a job given without the trailing separators, so none is
  // doubled where the channel's name is joined on.
  EXPECT_EQ(result.Body(), (std::vector<std::string>{"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                                     "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241230"),
                                                     "hh:nn:ss NEW     093000.wav"}));
}

TEST_F(RunLog, ElapsedTimeIsTheRealDurationWhenTheClockIsPutBack) {
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241231", "20241231");
  // Ten minutes pass, and local time goes back an hour (the autumn change).
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) {
    // The order matters: advancing first makes ten minutes pass, then SetNow overrides the local
    // time. The clock goes from 14:03:07 to 13:13:07, so subtracting the stamps would give minus
    // 50 minutes instead of 00:10:00.
    AdvanceClock(10.0 / 1440);
    SetNow(platform::EncodeDate(2024, 12, 31) + platform::EncodeTime(13, 13, 7));
  };

  const std::string log = Run(job).Log;

  EXPECT_NE(log.find("\r\nCompleted:     12/31/24 13:13:07 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nElapsed time:  00:10:00\r\n"), std::string::npos) << log;
}

TEST_F(RunLog, WriterTurnsEveryLineFeedIntoCrLf) {
  {
    TRunLog log(Wide(LogPath()), std::stop_token());
    log.Begin();
    log.Write(u"one\ntwo");
    log.Write(u"system says\r\nmore", TLogLine::kFlush);
  }
  // A carriage return already in the text is kept and the line feed after it still gains one,
  // hence \r\r\n. The flush left nothing pending, so no empty line follows at the end.
  EXPECT_EQ(ReadFile(LogPath()), "one\r\ntwo\r\nsystem says\r\r\nmore\r\n");
}

TEST_F(RunLog, LinesLeftBehindAreWrittenWithOneEmptyLine) {
  {
    TRunLog log(Wide(LogPath()), std::stop_token());
    log.Begin();
    log.Write(u"left behind");
    log.Write(u"when the body failed", TLogLine::kTimed);
    // Begin and unflushed writes only hold lines in memory; the file first appears when the scope
    // ends.
    EXPECT_FALSE(fs::exists(LogPath()));
  }
  EXPECT_EQ(MaskLog(ReadFile(LogPath())), "left behind\r\nhh:nn:ss when the body failed\r\n\r\n");
}

TEST_F(RunLog, ALogNeverBegunWritesNothing) {
  { TRunLog log(Wide(LogPath()), std::stop_token()); }
  // Without Begin the destructor has to leave the disk alone, not even making an empty file.
  EXPECT_FALSE(fs::exists(LogPath()));
}

}  // namespace
