// The walk over the days of the range and the sub-folders of the source.

#include "BackupFixture.h"

namespace {

// Runs whole backup jobs over small source trees and reads the order of the walk from the status
// texts: the days of the range are the outer loop, the sub-folders the inner one. Each test builds
// its tree before calling Run, then compares the full list of statuses, so an extra or a missing
// visit fails it just as a wrong order does. The ranges tried cross a year end, end on the last
// calendar day, or have their ends swapped.
class DayFolders : public BackupFixture {};

std::u16string Checking(const fs::path& folder) { return u"Checking " + Wide(folder); }

TEST_F(DayFolders, EveryDayAndSubFolderIsCheckedDayMajor) {
  MakeFile(Source() / "A" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  MakeFolder(Source() / "B");
  // Never walked: hidden sub-folders, plain files beside the sub-folders,
  // and day folders whose names are not eight digits.
  MakeFile(Source() / ".hidden" / "20241230" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MarkHidden(Source() / ".hidden");
  MakeFile(Source() / "C", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(Source() / "A" / "2024-12-30" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(Source() / "A" / "241230" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));

  const RunResult result = Run(DefaultJob());

  // The sub-folders come in the order the folder search gives, the same
  // order on each day.
  std::vector<fs::path> subFolders;
  // The listing also holds ".hidden" and "C", so the two walked folders are picked out by name
  // while their listed order is kept.
  for (const auto& name : ListingOrder(Source())) {
    if (name == "A" || name == "B") subFolders.push_back(Source() / name);
  }
  ASSERT_EQ(subFolders.size(), 2u);
  const fs::path copied = Source() / "A" / "20241231";
  std::vector<std::u16string> expected;
  for (const char* day : {"20241230", "20241231"}) {
    for (const auto& folder : subFolders) {
      // B has no day folders at all, yet a status is expected for each of its days: the check is
      // announced before it is known whether the folder exists.
      expected.push_back(Checking(folder / day));
      if (folder / day == copied) expected.push_back(u"Copying: " + Wide(copied / "093000.wav"));
    }
  }
  EXPECT_EQ(result.Statuses, expected);
  EXPECT_EQ(result.FilesCopied, 1);
  // The three entries are A, A/20241231 and the recording. An empty folder made for B or for
  // 20241230 would raise the count.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Dest()), fs::recursive_directory_iterator()), 3)
      << "only A/20241231/093000.wav and its folders";
}

TEST_F(DayFolders, RangeOverTheYearEndVisitsDaysInCalendarOrder) {
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("20241230", "20250102");

  const RunResult result = Run(job);

  const fs::path chan = Source() / "Chan1";
  EXPECT_EQ(result.Statuses,
            (std::vector<std::u16string>{Checking(chan / "20241230"), Checking(chan / "20241231"),
                                         Checking(chan / "20250101"), Checking(chan / "20250102")}));
}

TEST_F(DayFolders, RangeEndingOnTheLastDayOfTheCalendarEnds) {
  // As texts the day after 31 December 9999 ("100000101") sorts below it.
  MakeFolder(Source() / "Chan1");
  JobSetup job = DefaultJob();
  job.Range = MakeRange("99991230", "99991231");

  const RunResult result = Run(job);

  const fs::path chan = Source() / "Chan1";
  EXPECT_EQ(result.Statuses,
            (std::vector<std::u16string>{Checking(chan / "99991230"), Checking(chan / "99991231")}));
}

TEST_F(DayFolders, FirstDayAfterLastDayVisitsNothing) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  JobSetup job = DefaultJob();
  // Both days hold a recording, so an empty result can come only from the swapped range.
  job.Range = MakeRange("20241231", "20241230");

  const RunResult result = Run(job);

  EXPECT_TRUE(result.Terminated);
  EXPECT_TRUE(result.Statuses.empty());
  EXPECT_TRUE(result.Body().empty());
  EXPECT_FALSE(fs::exists(Dest()));
}

}  // namespace
