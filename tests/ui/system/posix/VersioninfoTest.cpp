// The version reader over crafted version blocks written into files among
// other bytes, and over the program's own executable. Only the POSIX reader
// finds a block in any file; Windows reads it from an executable's resources
// alone (tests/platform/win32).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../../UiTestSupport.h"
#include "cli/Versioninfo.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/VersionBlock.h"

namespace {

using cli::GetShortFileVersion;
using cli::GetVersionInfoValue;

using platform::TVersionInfoFields;

TVersionInfoFields FieldsWithFileVersion(std::optional<std::u16string> fileVersion) {
  TVersionInfoFields fields;
  fields.Translations = {{0x0409, 0x04E4}};
  fields.StringTables = {{u"040904E4", {{u"CompanyName", u"Velqor, Inc."}}}};
  if (fileVersion) fields.StringTables[0].Strings.emplace_back(u"FileVersion", *fileVersion);
  return fields;
}

class VersionInfoValueTest : public UiTest {
 protected:
  // A file shaped like an executable: other bytes, the block, other bytes.
  std::u16string WriteProgram(const TVersionInfoFields& fields) const {
    const std::vector<std::uint8_t> block = platform::BuildVersionBlock(fields);
    WriteFile(u"program",
              "\x7F"
              "ELF code and data " +
                  std::string(block.begin(), block.end()) + " more data");
    return Path(u"program");
  }
};

struct ShortVersionCase {
  const char* rule;
  std::optional<std::u16string> fileVersion;
  const char16_t* expected;
};

// Names the case by its rule in test output, instead of its bytes.
void PrintTo(const ShortVersionCase& c, std::ostream* out) { *out << c.rule; }

class ShortFileVersionTest : public VersionInfoValueTest,
                             public testing::WithParamInterface<ShortVersionCase> {};

TEST_P(ShortFileVersionTest, CutsBeforeTheThirdDotElseTrims) {
  EXPECT_EQ(GetShortFileVersion(WriteProgram(FieldsWithFileVersion(GetParam().fileVersion))),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortFileVersionTest,
    testing::Values(ShortVersionCase{"four_numbers_lose_the_last", u"1.4.2.17", u"1.4.2"},
                    ShortVersionCase{"five_numbers_keep_three", u"1.2.3.4.5", u"1.2.3"},
                    ShortVersionCase{"empty_parts_count", u"1..2.3", u"1..2"},
                    ShortVersionCase{"cut_text_is_not_trimmed", u" 1.2.3.4 ", u" 1.2.3"},
                    ShortVersionCase{"two_dots_give_the_whole_value", u"10.20.30", u"10.20.30"},
                    ShortVersionCase{"blanks_and_controls_are_trimmed", u" \t1.0 \x01", u"1.0"},
                    ShortVersionCase{"cut_to_20_before_counting_dots", u"1234567890123456789.1.2",
                                     u"1234567890123456789."},
                    ShortVersionCase{"empty_value", u"", u""},
                    ShortVersionCase{"no_value", std::nullopt, u""}),
    [](const testing::TestParamInfo<ShortVersionCase>& info) { return std::string(info.param.rule); });

TEST_F(VersionInfoValueTest, ValuesAreCutTo20Characters) {
  const std::u16string program = WriteProgram(FieldsWithFileVersion(u"ABCDEFGHIJKLMNOPQRSTUVWXYZab"));
  EXPECT_EQ(GetVersionInfoValue(program, u"FileVersion"), u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(GetVersionInfoValue(program, u"CompanyName"), u"Velqor, Inc.");
  EXPECT_EQ(GetVersionInfoValue(program, u"ProductName"), u"");
}

TEST_F(VersionInfoValueTest, OnlyTheFirstTranslationCounts) {
  TVersionInfoFields fields;
  // The table of the second pair comes first in the block, so neither "the
  // first table" nor "the last pair" finds the right one.
  fields.Translations = {{0x0407, 0x04B0}, {0x0409, 0x04E4}};
  fields.StringTables = {{u"040904E4", {{u"FileVersion", u"9.9.9.9"}}},
                         {u"040704B0", {{u"FileVersion", u"1.4.2.17"}}}};
  EXPECT_EQ(GetShortFileVersion(WriteProgram(fields)), u"1.4.2");

  fields.Translations.clear();
  EXPECT_EQ(GetShortFileVersion(WriteProgram(fields)), u"") << "no translation, no value";
}

TEST_F(VersionInfoValueTest, TableNameUsesUpperCaseHex) {
  TVersionInfoFields fields = FieldsWithFileVersion(u"1.2.3.4");
  fields.StringTables.insert(fields.StringTables.begin(),
                             {u"040904e4", {{u"FileVersion", u"lower.case.hex.name"}}});
  EXPECT_EQ(GetShortFileVersion(WriteProgram(fields)), u"1.2.3");
}

TEST_F(VersionInfoValueTest, FilesWithoutAWellFormedBlockGiveTheEmptyText) {
  std::vector<std::uint8_t> block = platform::BuildVersionBlock(FieldsWithFileVersion(u"1.4.2.17"));
  block[0] = static_cast<std::uint8_t>(block[0] + 8);  // longer than the file holds
  WriteFile(u"malformed", std::string(block.begin(), block.end()));
  WriteFile(u"plain", "no block here");
  for (const std::u16string& file :
       {Path(u"malformed"), Path(u"plain"), Path(u"missing"), std::u16string()}) {
    EXPECT_EQ(GetVersionInfoValue(file, u"FileVersion"), u"");
    EXPECT_EQ(GetShortFileVersion(file), u"");
  }
}

#ifdef TARNIVOX_EMBEDDED_VERSION
TEST_F(VersionInfoValueTest, TheProgramCarriesTheProjectVersion) {
  // The build folder, which also holds this test program.
  const char* buildDir = std::getenv("TARNIVOX_BUILD_DIR");
  const std::string program =
      (buildDir != nullptr && buildDir[0] != '\0' ? std::string(buildDir) + "/"
                                                  : platform::ToNative(platform::ExecutableFolder())) +
      "TarnivoxBackup";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "no program at " << program;

  const std::u16string version = platform::FromNative(TARNIVOX_EMBEDDED_VERSION);
  const std::u16string file = platform::FromNative(program);
  EXPECT_EQ(GetVersionInfoValue(file, u"FileVersion"), version);
  EXPECT_EQ(GetVersionInfoValue(file, u"CompanyName"), u"Velqor, Inc.");
  EXPECT_EQ(GetShortFileVersion(file), version.substr(0, version.rfind(u'.')));
}
#endif

}  // namespace
