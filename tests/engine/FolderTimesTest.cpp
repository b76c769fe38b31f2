// Destination day folders take the times of their source day folders.

#include "BackupFixture.h"
#include "engine/CopyFolderTimes.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

namespace {

struct TimesCase {
  const char* name;
  bool destinationExists;
};
void PrintTo(const TimesCase& c, std::ostream* os) { *os << c.name; }

class FolderTimes : public BackupFixture, public ::testing::WithParamInterface<TimesCase> {};

TEST_P(FolderTimes, DestinationDayFolderGetsSourceTimes) {
  const fs::path day = Source() / "Chan1" / "20241230";
  MakeFile(day / "093000.wav", 5, LocalTime(2024, 12, 30, 9, 30, 0));
  if (GetParam().destinationExists) MakeFolder(Dest() / "Chan1" / "20241230");
  // A last access in the future is one that reading the folder leaves alone.
  const platform::TFileTime access = LocalTime(2030, 1, 2, 3, 4, 5, 123'456'789);
  const platform::TFileTime write = LocalTime(2024, 12, 30, 18, 0, 0, 500'000'000);
  SetTimes(day, access, write);
  const platform::TFileTime parentWrite = LocalTime(2001, 1, 1, 0, 0, 0);
  SetTimes(Source() / "Chan1", parentWrite, parentWrite);

  const RunResult result = Run(DefaultJob());

  ASSERT_EQ(result.FilesCopied, 1);
  const fs::path copy = Dest() / "Chan1" / "20241230";
  // As the source holds them: to the nanosecond on POSIX, to 100 ns on Windows.
  EXPECT_EQ(Nanoseconds(StatTime(copy)), Nanoseconds(StatTime(day)));
  EXPECT_EQ(Nanoseconds(StatTime(copy, true)), Nanoseconds(StatTime(day, true)));
  EXPECT_EQ(Nanoseconds(StatTime(day)), Nanoseconds(write));
  EXPECT_NE(Nanoseconds(StatTime(Dest() / "Chan1")), Nanoseconds(parentWrite))
      << "only day folders are stamped";
  for (const auto& line : result.Body()) EXPECT_EQ(line.find("time"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderTimes,
                         ::testing::Values(TimesCase{"new_destination_folder", false},
                                           TimesCase{"existing_destination_folder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class FolderTimesLog : public BackupFixture {};

TEST_F(FolderTimesLog, FailureLines) {
  MakeFolder(Source() / "20241230");

  // A source that cannot be opened is named without its trailing separator.
  EXPECT_EQ(Narrow(CopyFolderTimes(Wide(Source() / "missing") + platform::PathDelimiter(), u"")),
            (Source() / "missing").string() + " *Invalid Handle (Get time) " +
                Narrow(platform::SysErrorMessage(kErrorNotFound)));

  // A destination that cannot be opened is passed over without a line.
  EXPECT_EQ(CopyFolderTimes(Wide(Source() / "20241230") + platform::PathDelimiter(), u""), u"");
  EXPECT_EQ(CopyFolderTimes(Wide(Source() / "20241230") + platform::PathDelimiter(),
                            Wide(Dest() / "missing") + platform::PathDelimiter()),
            u"");
}

}  // namespace
