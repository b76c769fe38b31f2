// The comparison of a source file with its copy: last-write times in
// two-second steps decide; sizes only add a note.

#include "BackupFixture.h"
#include "engine/FileCompare.h"

namespace {

enum class At { Nothing, File, Folder };

// The time and size are used only when the side is a File; a folder or nothing leaves them unread.
struct Side {
  At at = At::Nothing;
  platform::TFileTime time{};
  std::size_t size = 0;
};

struct CompareCase {
  const char* name;
  Side source;
  Side destination;
  TComparison expected;
  const char* note;  // the size note, or empty
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

const platform::TFileTime k10_00_00_4 = LocalTime(2024, 12, 30, 10, 0, 0, 400'000'000);
const platform::TFileTime k10_00_01_9 = LocalTime(2024, 12, 30, 10, 0, 1, 900'000'000);
const platform::TFileTime k10_00_02_0 = LocalTime(2024, 12, 30, 10, 0, 2, 0);
const platform::TFileTime kNoon = LocalTime(2024, 12, 30, 12, 0, 0);
// Four seconds after noon is two whole steps, so cases using this pair do not depend on how times
// are rounded.
const platform::TFileTime kLater = LocalTime(2024, 12, 30, 12, 0, 4);

// The default size gives both sides 10 bytes, so a case that is only about times expects no size
// note.
Side File(platform::TFileTime time, std::size_t size = 10) { return Side{At::File, time, size}; }
const Side kMissing{};
const Side kFolder{At::Folder, {}, 0};

class FileCompare : public BackupFixture, public ::testing::WithParamInterface<CompareCase> {
 protected:
  // A side that is Nothing matches neither condition, so the path is left absent.
  void Make(const fs::path& path, const Side& side) {
    if (side.at == At::File) MakeFile(path, side.size, side.time);
    if (side.at == At::Folder) MakeFolder(path);
  }
};

TEST_P(FileCompare, ResultAndSizeNote) {
  const CompareCase& c = GetParam();
  const fs::path source = Source() / "100000.wav";
  const fs::path destination = Dest() / "100000.wav";
  // The destination folder is made in every case, so kMissing means a missing file and not a
  // missing folder.
  MakeFolder(Dest());
  Make(source, c.source);
  Make(destination, c.destination);

  const TFileComparison comparison = CompareFiles(Wide(source), Wide(destination));
  EXPECT_EQ(comparison.Result, c.expected);
  // The note is compared exactly, including its four leading spaces, and gives the source's size
  // first.
  EXPECT_EQ(Narrow(comparison.SizeNote), c.note);
}

// Folders count as absent files: a folder on the source side alone gives kSame, just like two
// missing files, and a folder on the destination side leaves the source file kNew. The text after
// each case's name must stay unique and hold only letters, digits and underscores, because the
// lambda at the end turns it into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCompare,
    ::testing::Values(
        CompareCase{"new_source_only", File(kNoon), kMissing, TComparison::kNew, ""},
        CompareCase{"newer_source", File(kLater), File(kNoon), TComparison::kNewer, ""},
        CompareCase{"older_source_is_not_copied_back", File(kNoon), File(kLater),
                    TComparison::kDestinationNewer, ""},
        CompareCase{"destination_only", kMissing, File(kNoon), TComparison::kDestinationNewer, ""},
        CompareCase{"neither", kMissing, kMissing, TComparison::kSame, ""},
        CompareCase{"same_time_same_size_no_note", File(kNoon, 10), File(kNoon, 10), TComparison::kSame, ""},
        CompareCase{"same_time_source_larger", File(kNoon, 48000), File(kNoon, 32000), TComparison::kSame,
                    "    48000 FILE1_LARGER 32000"},
        CompareCase{"same_time_source_smaller", File(kNoon, 524288), File(kNoon, 1048576), TComparison::kSame,
                    "    524288 FILE1_SMALLER 1048576"},
        CompareCase{"same_time_empty_source", File(kNoon, 0), File(kNoon, 5), TComparison::kSame,
                    "    0 FILE1_SMALLER 5"},
        CompareCase{"same_two_second_step", File(k10_00_00_4), File(k10_00_01_9), TComparison::kSame, ""},
        CompareCase{"next_two_second_step_is_newer", File(k10_00_02_0), File(k10_00_01_9),
                    TComparison::kNewer, ""},
        CompareCase{"previous_two_second_step_is_older", File(k10_00_01_9), File(k10_00_02_0),
                    TComparison::kDestinationNewer, ""},
        CompareCase{"source_is_a_folder", kFolder, kMissing, TComparison::kSame, ""},
        CompareCase{"destination_is_a_folder", File(kNoon), kFolder, TComparison::kNew, ""},
        CompareCase{"before_1980_compared_by_real_time", File(LocalTime(1975, 6, 1, 8, 0, 2)),
                    File(LocalTime(1975, 6, 1, 8, 0, 0)), TComparison::kNewer, ""},
        CompareCase{"after_2107_compared_by_real_time", File(LocalTime(2200, 1, 1, 0, 0, 0)),
                    File(LocalTime(2107, 12, 31, 23, 59, 58)), TComparison::kNewer, ""},
        CompareCase{"far_years_same_step", File(LocalTime(2200, 1, 1, 0, 0, 1)),
                    File(LocalTime(2200, 1, 1, 0, 0, 0)), TComparison::kSame, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
