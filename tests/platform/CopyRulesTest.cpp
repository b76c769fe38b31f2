// The rules of the fail-safe copy and of the folder search that are the same
// on every system: the temporary file's names, the copy's last-write time,
// and which entries an attribute mask admits.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/common/CopyRules.h"
#include "platform/common/SearchMask.h"

namespace platform {
namespace {

TEST(CopyRules, CopyTemporaryNames) {
  EXPECT_TRUE(IsCopyTemporaryName(u".100000.wav.tvxpart"));
  EXPECT_TRUE(IsCopyTemporaryName(u".x.tvxpart"));
  EXPECT_FALSE(IsCopyTemporaryName(u"100000.wav.tvxpart"));
  EXPECT_FALSE(IsCopyTemporaryName(u".100000.wav"));
  EXPECT_FALSE(IsCopyTemporaryName(u".100000.tvxpart.wav"));
  EXPECT_FALSE(IsCopyTemporaryName(u""));
}

TEST(CopyRules, EachDestinationHasItsOwnTemporaryNamesThatFitOneName) {
  EXPECT_EQ(common::CopyTemporaryName("100000.wav"), ".100000.wav.tvxpart");
  EXPECT_EQ(common::CopyTemporaryName("100000.wav", 2), ".100000.wav~2.tvxpart");

  // Two long names that differ only past the cut keep apart, and every
  // variant still fits the 255 bytes of a name.
  const std::string longName(300, 'a');
  const std::string first = common::CopyTemporaryName(longName + "1");
  const std::string second = common::CopyTemporaryName(longName + "2");
  EXPECT_NE(first, second);
  for (int variant = 0; variant <= common::kCopyTemporaryVariants; ++variant) {
    const std::string name = common::CopyTemporaryName(longName, variant);
    EXPECT_LE(name.size(), 255u) << variant;
    EXPECT_TRUE(IsCopyTemporaryName(std::u16string(name.begin(), name.end()))) << variant;
  }
  EXPECT_EQ(common::CopyTemporaryName(std::string(255 - 9, 'b')).size(), 255u) << "the longest kept whole";
}

// The copy keeps its source's time when that two-second step had ended
// before the source was looked at; otherwise it is dated a step earlier, so
// that a change later in the same step still makes the next run copy again.
TEST(CopyRules, CopyIsDatedAStepEarlierWhileItsSourcesStepGoesOn) {
  const TFileTime source{1000, 500};
  EXPECT_EQ(common::CopyLastWriteTime(source, {1002, 0}).tv_sec, 1000) << "the step ended at 1002";
  EXPECT_EQ(common::CopyLastWriteTime(source, {1001, 999'999'999}).tv_sec, 998) << "still in the step";
  EXPECT_EQ(common::CopyLastWriteTime({1001, 0}, {1001, 0}).tv_sec, 999)
      << "an odd second's step began at 1000";
  EXPECT_EQ(common::CopyLastWriteTime(source, {1001, 0}).tv_nsec, 500) << "the fraction is kept";
}

struct MaskCase {
  const char* Rule;
  int Attributes;
  int Mask;
  bool Admitted;
};

void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.Rule; }

class SearchMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(SearchMaskTest, AdmitsWhatTheMaskAsksFor) {
  const MaskCase& row = GetParam();
  EXPECT_EQ(common::MaskAdmits(row.Attributes, row.Mask), row.Admitted) << row.Rule;
}

const MaskCase kMaskCases[] = {
    {"a plain file with no mask", faArchive, 0, true},
    {"a read-only file with no mask", faReadOnly | faArchive, 0, true},
    {"a folder without the folder bit", faDirectory, 0, false},
    {"a folder with it", faDirectory, faDirectory, true},
    {"a hidden file without the hidden bit", faHidden | faArchive, faDirectory, false},
    {"a hidden folder needs both bits", faHidden | faDirectory, faDirectory, false},
    {"a hidden folder with both", faHidden | faDirectory, faHidden | faDirectory, true},
    {"a system entry with its bit", faSysFile, faSysFile, true},
    {"a system entry without", faSysFile, faAnyFile & ~faSysFile, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SearchMaskTest, testing::ValuesIn(kMaskCases));

}  // namespace
}  // namespace platform
