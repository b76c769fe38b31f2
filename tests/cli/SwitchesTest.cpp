// Which argument is a switch, what value it carries, and which arguments
// are the program's own switches standing where a folder belongs.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "cli/Switches.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

using cli::TArguments;

// Checks cli::FindSwitch and cli::IsOwnSwitch on literal arguments. The rows of two tables hold
// the arguments, the name sought and the value expected, and a parameterized test body compares
// that value with what FindSwitch returns. The second table needs a platform whose paths begin
// with the switch character, so its suite skips itself elsewhere. IsOwnSwitch gets two plain
// lists, one it must accept and one it must refuse.
struct SwitchCase {
  const char* Rule;
  TArguments Given;
  const char16_t* Name;
  // An empty text and none differ: "/Maxage" as the last argument is found and gives an empty
  // value, while "/Lo" sought as Log gives none.
  std::optional<std::u16string> Value;  // none: not found
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SwitchCase; without it a row prints as raw bytes.
void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.Rule; }

class FindSwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(FindSwitchTest, MatchesAndTakesTheValue) {
  const SwitchCase& row = GetParam();
  EXPECT_EQ(cli::FindSwitch(row.Given, row.Name), row.Value) << row.Rule;
}

const SwitchCase kSwitchCases[] = {
    {"value after the colon", {u"/Maxage:20"}, u"Maxage", u"20"},
    {"value glued to the name", {u"/Maxage20"}, u"Maxage", u"20"},
    {"only a colon is removed", {u"/Maxage=20"}, u"Maxage", u"=20"},
    {"only one colon is removed", {u"/Log::x"}, u"Log", u":x"},
    {"letters in either case", {u"-MAXAGE:7"}, u"Maxage", u"7"},
    {"value in the next argument", {u"/maxage", u"3"}, u"Maxage", u"3"},
    {"next argument that is a switch is no value", {u"/Maxage", u"/Log:x.log"}, u"Maxage", u""},
    {"next argument beginning with - is no value", {u"/Maxage", u"-log"}, u"Maxage", u""},
    {"empty next argument is taken", {u"/Maxage", u"", u"x"}, u"Maxage", u""},
    {"switch as last argument", {u"a", u"/Maxage"}, u"Maxage", u""},
    {"prefix match", {u"/Logfile"}, u"Log", u"file"},
    {"shorter argument never matches", {u"/Lo"}, u"Log", std::nullopt},
    {"no switch character", {u"Maxage:3"}, u"Maxage", std::nullopt},
    {"first match wins", {u"/Log:a", u"/Log:b"}, u"Log", u"a"},
    {"absolute path after the colon", {u"/Log:/var/log/b.log"}, u"Log", u"/var/log/b.log"},
    {"question mark", {u"-?"}, u"?", u""},
    {"Help is not h", {u"/h"}, u"Help", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, FindSwitchTest, testing::ValuesIn(kSwitchCases));

// Where "/" is the path separator, an absolute path is no switch.
const SwitchCase kSlashPathCases[] = {
    {"absolute path as next argument", {u"/Log", u"/var/log/b.log"}, u"Log", u"/var/log/b.log"},
    {"a folder path is no switch", {u"/Logs/rec"}, u"Log", std::nullopt},
    {"a folder path is passed over", {u"/data/rec", u"/dt/x", u"/Log:y"}, u"Log", u"y"},
    {"folder path with a colon after a slash", {u"/dt/a:b"}, u"dt", std::nullopt},
    {"- switch with a path value", {u"-Log", u"/Logs/rec"}, u"Log", u"/Logs/rec"},
};

// Deriving keeps the parameter type but gives the suite a name of its own, so the slash rows run
// under this SetUp and the first table does not.
class FindSwitchBesidePathsTest : public FindSwitchTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and googletest then leaves the test body out.
    if (platform::PathDelimiter() != u'/')
      GTEST_SKIP() << "paths do not begin with the switch character here";
  }
};

TEST_P(FindSwitchBesidePathsTest, MatchesAndTakesTheValue) {
  const SwitchCase& row = GetParam();
  EXPECT_EQ(cli::FindSwitch(row.Given, row.Name), row.Value) << row.Rule;
}

INSTANTIATE_TEST_SUITE_P(Table, FindSwitchBesidePathsTest, testing::ValuesIn(kSlashPathCases));

TEST(IsOwnSwitch, NamesInFullWithOrWithoutTheirValue) {
  for (const char16_t* own : {u"/CatchUp", u"-catchup", u"/Maxage:3", u"/Log:x.log", u"/EXITCODE", u"-?",
                              u"/Background", u"/NoCreate", u"/Report:r.json"})
    EXPECT_TRUE(cli::IsOwnSwitch(own)) << platform::ToNative(own);
  // Stricter than the prefix match of FindSwitch: "/CatchUpX" begins with a switch's name and is
  // still refused, as is a glued value that is not all digits, "3x".
  for (const char16_t* folder : {u"./CatchUp", u"CatchUp", u"/CatchUpX", u"-", u"", u"/Maxage3x"})
    EXPECT_FALSE(cli::IsOwnSwitch(folder)) << platform::ToNative(folder);
}

}  // namespace
