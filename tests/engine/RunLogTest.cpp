// The run as a whole and its log: header, summary, batching, where the log
// goes and when it is written.

#include <fstream>

#include "BackupFixture.h"
#include "platform/DateTime.h"

namespace {

std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class RunLog : public BackupFixture {};

TEST_F(RunLog, WorkedExampleMatchesByteForByte) {
  const auto day30 = Source() / "Chan1" / "20241230";
  const auto day31 = Source() / "Chan1" / "20241231";
  MakeFile(day30 / "093000.wav", 1000, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(day30 / "101500.wav", 48000, LocalTime(2024, 12, 30, 10, 15, 0), 's');
  MakeFile(Dest() / "Chan1" / "20241230" / "101500.wav", 32000, LocalTime(2024, 12, 30, 10, 15, 0), 'd');
  MakeFile(day31 / "080000.wav", 2000, LocalTime(2024, 12, 31, 8, 0, 0), 's');
  MakeFile(Dest() / "Chan1" / "20241231" / "080000.wav", 1500, LocalTime(2024, 12, 31, 7, 0, 0), 'd');
  MakeFolder(Source() / "Chan2");
  {
    std::ofstream stale(LogPath(), std::ios::binary);
    stale << "a log of an earlier run\r\n";
  }

  const RunResult result = Run(DefaultJob());

  // The two files of the first day are met in the order the folder search
  // gives; each keeps its own lines.
  const std::string newBlock = "hh:nn:ss NEW     093000.wav\n";
  const std::string skipBlock = "    48000 FILE1_LARGER 32000\nhh:nn:ss Skipped 101500.wav\n";
  const auto order = ListingOrder(day30);
  ASSERT_EQ(order.size(), 2u);
  const std::string firstDay = order[0] == "093000.wav" ? newBlock + skipBlock : skipBlock + newBlock;
  const std::string src = Source().string();
  const std::string dst = Dest().string();
  const std::string expected = Crlf("Source:      " + src +
                                    "\n"
                                    "Destination: " +
                                    dst +
                                    "\n"
                                    "Start Date:  20241230\n"
                                    "Start Time:  000000\n"
                                    "End Date:    20241231\n"
                                    "End Time:    235959\n"
                                    "Log File:    " +
                                    LogPath().string() +
                                    "\n"
                                    "\n"
                                    "Started:     mm/dd/yy hh:nn:ss \n"
                                    "\n"
                                    "-----------------------------------------------------------\n"
                                    "\n"
                                    "hh:nn:ss " +
                                    dst +
                                    "/Chan1/\n"
                                    "hh:nn:ss " +
                                    dst + "/Chan1/20241230/\n" + firstDay + "hh:nn:ss " + dst +
                                    "/Chan1/20241231/\n"
                                    "hh:nn:ss NEWER   080000.wav\n"
                                    "\n"
                                    "-----------------------------------------------------------\n"
                                    "\n"
                                    "\n"
                                    "Completed:     mm/dd/yy hh:nn:ss \n"
                                    "Directories:   3\n"
                                    "Files Copied:  2\n"
                                    "Files Skipped: 1\n"
                                    "Dir. Errors:   0\n"
                                    "File Errors:   0\n"
                                    "Elapsed time:  hh:mm:ss\n");
  EXPECT_EQ(MaskLog(result.Log), expected);

  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "093000.wav"), std::string(1000, 'x'));
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "101500.wav"), std::string(32000, 'd'));
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241231" / "080000.wav"), std::string(2000, 's'));
  EXPECT_FALSE(fs::exists(Dest() / "Chan2"));
}

struct StampCase {
  const char* name;
  char16_t dateSeparator;
  double runLengthDays;
  const char* started;
  const char* completed;
  const char* elapsed;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class RunStamps : public BackupFixture, public ::testing::WithParamInterface<StampCase> {};

TEST_P(RunStamps, HeaderAndSummaryShowStampsAndElapsedTime) {
  const StampCase& c = GetParam();
  platform::SetFormatSettings(platform::TFormatSettings{c.dateSeparator, u':'});
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241231", "20241231");
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) { AdvanceClock(c.runLengthDays); };

  const RunResult result = Run(job);

  const std::string log = result.Log;
  EXPECT_NE(log.find(std::string("\r\nStarted:     ") + c.started + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("\r\n\r\nCompleted:     ") + c.completed + "\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find(std::string("\r\nElapsed time:  ") + c.elapsed + "\r\n"), std::string::npos) << log;
}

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
    std::ofstream other(LogPath(), std::ios::binary);
    other << "someone's file";
  }
  JobSetup job = DefaultJob();
  job.LogFileName.clear();

  const RunResult result = Run(job);

  EXPECT_TRUE(result.Terminated);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(ReadFile(LogPath()), "someone's file");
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

TEST_F(RunLog, MissingSourceEndsAtOnceLeavingTheOldLog) {
  {
    std::ofstream old(LogPath(), std::ios::binary);
    old << "last run\r\n";
  }
  JobSetup job = DefaultJob();
  job.SourcePath = Wide(Root() / "no-such-folder");

  const RunResult result = Run(job);

  EXPECT_TRUE(result.Terminated);
  EXPECT_TRUE(result.Statuses.empty());
  EXPECT_EQ(result.Log, "last run\r\n");
  EXPECT_EQ(result.FilesCopied + result.FilesSkipped + result.FileErrors + result.DirErrors, 0);
  EXPECT_FALSE(fs::exists(Dest()));
}

TEST_F(RunLog, TrailingSeparatorsStayInTheHeaderButNotInFolderLines) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  JobSetup job = DefaultJob();
  job.SourcePath += u'/';
  job.DestinationPath += u'/';

  const RunResult result = Run(job);

  const auto lines = result.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Source:      " + Source().string() + "/");
  EXPECT_EQ(lines[1], "Destination: " + Dest().string() + "/");
  const std::string dst = Dest().string();
  EXPECT_EQ(result.Body(),
            (std::vector<std::string>{"hh:nn:ss " + dst + "/Chan1/", "hh:nn:ss " + dst + "/Chan1/20241230/",
                                      "hh:nn:ss NEW     093000.wav"}));
}

TEST_F(RunLog, ControlCharactersInNamesBecomeQuestionMarks) {
  // A name could otherwise write whole lines of its own choosing.
  MakeFile(Source() / "Chan1" / "20241231" / "120000\nNEW     \tevil\x7f\r.wav", 3,
           LocalTime(2024, 12, 31, 12, 0, 0));

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(result.Body(), (std::vector<std::string>{"hh:nn:ss " + Dest().string() + "/Chan1/",
                                                     "hh:nn:ss " + Dest().string() + "/Chan1/20241231/",
                                                     "hh:nn:ss NEW     120000?NEW     ?evil??.wav"}));
}

TEST_F(RunLog, ElapsedTimeIsTheRealDurationWhenTheClockIsPutBack) {
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241231", "20241231");
  // Ten minutes pass, and local time goes back an hour (the autumn change).
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) {
    AdvanceClock(10.0 / 1440);
    SetNow(platform::EncodeDate(2024, 12, 31) + platform::EncodeTime(13, 13, 7));
  };

  const std::string log = Run(job).Log;

  EXPECT_NE(log.find("\r\nCompleted:     12/31/24 13:13:07 \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nElapsed time:  00:10:00\r\n"), std::string::npos) << log;
}

TEST_F(RunLog, WriterTurnsEveryLineFeedIntoCrLf) {
  {
    ProbeJob job;
    job.LogFileName = Wide(LogPath());
    job.LogEnabled = true;
    job.WriteLog(u"one\ntwo", false, false);
    job.WriteLog(u"system says\r\nmore", false, true);
  }
  EXPECT_EQ(ReadFile(LogPath()), "one\r\ntwo\r\nsystem says\r\r\nmore\r\n");
}

TEST_F(RunLog, DestructorFlushesLeftLinesAndOneEmptyLine) {
  {
    ProbeJob job;
    job.LogFileName = Wide(LogPath());
    job.LogEnabled = true;
    job.WriteLog(u"left behind", false, false);
    job.WriteLog(u"when the body failed", true, false);
    EXPECT_FALSE(fs::exists(LogPath()));
  }
  EXPECT_EQ(MaskLog(ReadFile(LogPath())), "left behind\r\nhh:nn:ss when the body failed\r\n\r\n");
}

TEST_F(RunLog, JobDiscardedBeforeStartWritesNothing) {
  {
    ProbeJob job;
    job.LogFileName = Wide(LogPath());
  }
  EXPECT_FALSE(fs::exists(LogPath()));
}

}  // namespace
