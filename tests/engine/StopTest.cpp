// A stop request: where the run ends, where the cancel marker stands, and
// that the summary still comes with the counts reached.

#include <algorithm>

#include "BackupFixture.h"

namespace {

// Each test raises the stop at another moment: before the run starts, from a status callback, or
// from a clock reading. The expected log is joined from the header, the body lines and the
// summary, with times masked as letters, so that the one thing that moves is the place of the
// marker.
class Stop : public BackupFixture {
 protected:
  std::vector<std::string> Header() const {
    return {"Source:      " + Source().string(),
            "Destination: " + Dest().string(),
            "Start Date:  20241230",
            "Start Time:  000000",
            "End Date:    20241231",
            "End Time:    235959",
            "Log File:    " + LogPath().string(),
            "",
            "Started:     mm/dd/yy hh:nn:ss ",
            "",
            std::string(59, '-'),
            ""};
  }
  // Skipped files and errors are fixed at 0, so this fits only runs where nothing is skipped or
  // fails.
  static std::vector<std::string> Summary(int directories, int copied) {
    return {std::string(59, '-'),
            "",
            "",
            "Completed:     mm/dd/yy hh:nn:ss ",
            "Directories:   " + std::to_string(directories),
            "Files Copied:  " + std::to_string(copied),
            "Files Skipped: 0",
            "Dir. Errors:   0",
            "File Errors:   0",
            "Elapsed time:  hh:mm:ss"};
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // Only a whole line equal to the marker counts; one with a time stamp before it would not.
  static long Markers(const RunResult& result) {
    const auto lines = result.Lines();
    return std::count(lines.begin(), lines.end(), "***Backup cancelled***");
  }
};

TEST_F(Stop, BeforeTheBodyBeginsTheMarkerFollowsTheFirstHeaderLine) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  JobSetup job = DefaultJob();
  job.CancelBeforeStart = true;

  const RunResult result = Run(job);

  // The single empty line is the one that stands before the summary's dashes, here with no body
  // above it.
  std::vector<std::string> expected = Join({Header(), {""}, Summary(0, 0)});
  // Position 1 puts the marker between the "Source:" and "Destination:" lines.
  expected.insert(expected.begin() + 1, "***Backup cancelled***");
  EXPECT_EQ(result.Lines(), expected);
  EXPECT_TRUE(result.Statuses.empty());
  EXPECT_FALSE(fs::exists(Dest()));
}

TEST_F(Stop, DuringTheScanTheMarkerFollowsTheSummarysFirstLine) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(Source() / "Chan1" / "20241231" / "080000.wav", 5, LocalTime(2024, 12, 31, 8, 0, 0));
  JobSetup job = DefaultJob();
  // The comparison is on the full text: if the status were worded otherwise, no stop would be
  // asked for and both files would be copied.
  const std::u16string stopAt = u"Checking " + Wide(Source() / "Chan1" / "20241231");
  job.OnStatus = [&](const std::u16string& status, TCopyFilesThread& running) {
    if (status == stopAt) running.RequestStop();
  };

  const RunResult result = Run(job);

  // Two directories, Chan1 and its 20241230; the second day is announced as a status but gets
  // neither a log line nor a count.
  EXPECT_EQ(result.Lines(), Join({Header(),
                                  {"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                   "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241230"),
                                   "hh:nn:ss NEW     093000.wav", "", "***Backup cancelled***"},
                                  Summary(2, 1)}));
  EXPECT_EQ(result.Statuses.back(), stopAt);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_FALSE(fs::exists(Dest() / "Chan1" / "20241231"));
}

TEST_F(Stop, DuringACopyTheCopyIsFinishedAndTheMarkerFollowsItsLine) {
  const fs::path day = Source() / "Chan1" / "20241230";
  const fs::path backup = Dest() / "Chan1" / "20241230";
  MakeFile(day / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(day / "100000.wav", 5, LocalTime(2024, 12, 30, 10, 0, 0));
  const platform::TFileTime dayWrite = LocalTime(2020, 1, 1, 0, 0, 0);
  // Set after the files are made, since creating them changes the folder's own write time.
  SetTimes(day, dayWrite, dayWrite);
  // The request arrives while a file is being copied: the first clock
  // reading after the copy (the stamp of its log line) finds it set.
  ClockHook = [&] {
    TCopyFilesThread* running = CurrentJob();
    // Either name will do, because the folder search decides which file is copied first.
    if (running != nullptr && (fs::exists(backup / "093000.wav") || fs::exists(backup / "100000.wav"))) {
      running->RequestStop();
    }
  };

  const RunResult result = Run(DefaultJob());
  // The hook holds the local path by reference, so it must be gone before the test returns.
  ClockHook = nullptr;

  const std::string first = ListingOrder(day).front();
  const std::string second = first == "093000.wav" ? "100000.wav" : "093000.wav";
  // Here the marker comes straight after the copy's line, with no empty line between as in the
  // stop during the scan.
  EXPECT_EQ(result.Body(), (std::vector<std::string>{"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                                     "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241230"),
                                                     "hh:nn:ss NEW     " + first, "***Backup cancelled***"}));
  // The hook asks again at each later clock reading, yet one marker is expected.
  EXPECT_EQ(Markers(result), 1);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(result.Statuses.back(), u"Copying: " + Wide(day / first));
  EXPECT_FALSE(fs::exists(backup / second)) << "the next entry is not looked at";
  EXPECT_NE(Nanoseconds(StatTime(backup)), Nanoseconds(dayWrite)) << "no folder times after a stop";
}

}  // namespace
