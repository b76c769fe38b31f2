// The program's arguments as taken from its command line: a backslash is a
// path separator, never an escape.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "ui/win32/CommandLine.h"

namespace ui::win32::testing {
namespace {

struct CommandLineCase {
  const char* Rule;
  const char16_t* Given;
  std::vector<std::u16string> Arguments;
};

void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.Rule; }

const CommandLineCase kCommandLines[] = {
    {"blanks separate",
     u"TarnivoxBackup.exe D:\\Rec E:\\Bak /Maxage:2",
     {u"D:\\Rec", u"E:\\Bak", u"/Maxage:2"}},
    {"quoted program name with blanks",
     u"\"C:\\Program Files\\Velqor\\TarnivoxBackup.exe\" D:\\Rec E:\\Bak",
     {u"D:\\Rec", u"E:\\Bak"}},
    {"quoted folder ending in a backslash stays one argument",
     u"TarnivoxBackup.exe \"D:\\My Rec\\\" \"E:\\Bak\\\" /Maxage:2",
     {u"D:\\My Rec\\", u"E:\\Bak\\", u"/Maxage:2"}},
    {"quotes inside an argument group its blanks",
     u"TarnivoxBackup.exe a b /Log:\"C:\\My Logs\\b.log\"",
     {u"a", u"b", u"/Log:C:\\My Logs\\b.log"}},
    {"empty quoted argument is kept", u"TarnivoxBackup.exe /Maxage \"\" x", {u"/Maxage", u"", u"x"}},
    {"runs of blanks and tabs are one separator", u"TarnivoxBackup.exe  a\t\tb  ", {u"a", u"b"}},
    {"share path keeps its leading backslashes",
     u"TarnivoxBackup.exe \\\\server\\rec\\ E:\\",
     {u"\\\\server\\rec\\", u"E:\\"}},
    {"program name alone", u"TarnivoxBackup.exe", {}},
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SplitsAsTheRuleSays) {
  const CommandLineCase& row = GetParam();
  const std::vector<std::u16string> arguments = CommandLineArguments(row.Given);
  std::vector<std::string> got;
  for (const std::u16string& argument : arguments) got.push_back(Utf8(argument));
  std::vector<std::string> expected;
  for (const std::u16string& argument : row.Arguments) expected.push_back(Utf8(argument));
  EXPECT_EQ(got, expected) << row.Rule;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCommandLines));

}  // namespace
}  // namespace ui::win32::testing
