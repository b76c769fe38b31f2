// What one argument does to the window (two or more are the command line's
// unattended run, tests/cli).

#include <ostream>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

using Arguments = std::vector<std::u16string>;

struct SingleArgumentCase {
  const char* Rule;
  Arguments Given;
  // Written to the store before the window starts; the three fields below are the expected
  // outcome.
  bool StoredUseDateTime;
  bool HelpShown;
  bool PanelShown;
  bool UseDateTime;
};

void PrintTo(const SingleArgumentCase& row, std::ostream* out) { *out << row.Rule; }

class SingleArgumentTest : public UiTest, public testing::WithParamInterface<SingleArgumentCase> {};

TEST_P(SingleArgumentTest, ChoosesHelpPanelOrPlainStart) {
  const SingleArgumentCase& row = GetParam();
  {
    auto store = Store();
    store->WriteInteger(u"Maximum Days", 10);
    for (const char16_t* name : {u"Start Date", u"Start Time", u"End Date", u"End Time"})
      store->WriteDateTime(name, 45000.0);
    store->WriteBool(u"Use Date/Time", row.StoredUseDateTime);
  }
  auto window = StartedWindow(row.Given);

  EXPECT_EQ(presenter.HelpShown, row.HelpShown ? 1 : 0) << row.Rule;
  EXPECT_EQ((*window)->Closed(), row.HelpShown) << row.Rule;
  EXPECT_EQ(window->View.PanelVisible, row.PanelShown) << row.Rule;
  EXPECT_EQ(window->View.Checked[TControl::CbxUseDateTime], row.UseDateTime) << row.Rule;
  if (!row.HelpShown) {
    EXPECT_TRUE(window->View.Widened) << row.Rule << ": as wide as allowed";
  }
  EXPECT_EQ(window->View.Caption.rfind(u"Tarnivox Backup  v ", 0), 0u) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

const SingleArgumentCase kSingleArgumentCases[] = {
    {"no arguments clear the box", {}, true, false, false, false},
    {"/?", {u"/?"}, false, true, false, false},
    {"-?", {u"-?"}, false, true, false, false},
    {"/help", {u"/help"}, false, true, false, false},
    {"-HELP", {u"-HELP"}, false, true, false, false},
    {"/Helpme", {u"/Helpme"}, false, true, false, false},
    {"/h is no help", {u"/h"}, false, false, false, false},
    {"/DT keeps the stored box", {u"/DT"}, true, false, true, true},
    {"-mg", {u"-mg"}, false, false, true, false},
    {"/dtx", {u"/dtx"}, true, false, true, true},
    {"a folder path is ignored", {u"/data/rec"}, true, false, false, false},
    {"--help", {u"--help"}, false, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SingleArgumentTest, testing::ValuesIn(kSingleArgumentCases));

}  // namespace
