#pragma once
// The run log's worked example: two days of one channel, a new file, a file
// skipped with a size note, a newer file, a channel without day folders and a
// log left by an earlier run.

#include <fstream>
#include <string>

#include "tests/engine/BackupFixture.h"

inline std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class WorkedExample : public BackupFixture {
 protected:
  // The two days are 30 and 31 December 2024; a run of the program, whose
  // range ends today, names its day folders after yesterday and today
  // instead. The files keep their times either way.
  static constexpr const char* kFirstDay = "20241230";
  static constexpr const char* kSecondDay = "20241231";

  void MakeTrees(const std::string& firstDay = kFirstDay, const std::string& secondDay = kSecondDay) {
    const auto day30 = Source() / "Chan1" / firstDay;
    const auto day31 = Source() / "Chan1" / secondDay;
    MakeFile(day30 / "093000.wav", 1000, LocalTime(2024, 12, 30, 9, 30, 0));
    MakeFile(day30 / "101500.wav", 48000, LocalTime(2024, 12, 30, 10, 15, 0), 's');
    MakeFile(Dest() / "Chan1" / firstDay / "101500.wav", 32000, LocalTime(2024, 12, 30, 10, 15, 0), 'd');
    MakeFile(day31 / "080000.wav", 2000, LocalTime(2024, 12, 31, 8, 0, 0), 's');
    MakeFile(Dest() / "Chan1" / secondDay / "080000.wav", 1500, LocalTime(2024, 12, 31, 7, 0, 0), 'd');
    MakeFolder(Source() / "Chan2");
    std::ofstream stale(LogPath(), std::ios::binary);
    stale << "a log of an earlier run\r\n";
  }

  // The log, times masked, with the source, destination and log paths as
  // the log shows them and `sep` between the folder names it adds.
  std::string ExpectedLog(const std::string& src, const std::string& dst, const std::string& log,
                          const std::string& sep, const std::string& firstDay = kFirstDay,
                          const std::string& secondDay = kSecondDay) const {
    // The two files of the first day are met in the order the folder search
    // gives; each keeps its own lines.
    const std::string newBlock = "hh:nn:ss NEW     093000.wav\n";
    const std::string skipBlock = "    48000 FILE1_LARGER 32000\nhh:nn:ss Skipped 101500.wav\n";
    const auto order = ListingOrder(Source() / "Chan1" / firstDay);
    EXPECT_EQ(order.size(), 2u);
    const std::string firstDayLines =
        !order.empty() && order[0] == "093000.wav" ? newBlock + skipBlock : skipBlock + newBlock;
    const std::string chan = dst + sep + "Chan1" + sep;
    return Crlf("Source:      " + src + "\nDestination: " + dst +
                "\n"
                "Start Date:  " +
                firstDay +
                "\n"
                "Start Time:  000000\n"
                "End Date:    " +
                secondDay +
                "\n"
                "End Time:    235959\n"
                "Log File:    " +
                log +
                "\n"
                "\n"
                "Started:     mm/dd/yy hh:nn:ss \n"
                "\n"
                "-----------------------------------------------------------\n"
                "\n"
                "hh:nn:ss " +
                chan + "\nhh:nn:ss " + chan + firstDay + sep + "\n" + firstDayLines + "hh:nn:ss " + chan +
                secondDay + sep +
                "\n"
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
  }
};
