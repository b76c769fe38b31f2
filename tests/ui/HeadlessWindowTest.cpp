// The window without a toolkit, as a run without a display has it: its loop
// runs the set-up, serves the run to its end and returns once the window
// has closed, with the run's verdict.

#include "ui/HeadlessWindow.h"

#include <filesystem>

#include "tests/ui/UiTestSupport.h"

namespace {

class HeadlessWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::SetHeadless(true);
  }
};

TEST_F(HeadlessWindowTest, UnattendedRunIsServedToItsEndAndTheLoopReturns) {
  const std::u16string source = MakeSourceTree();
  const std::u16string destination = Path(u"dst");
  const std::u16string log = Path(u"run.log");
  ui::THeadlessWindow window;
  window.Frm().SetArguments({source, destination, u"/Maxage:1", u"/Log:" + log, u"/ExitCode"});

  window.Run();

  EXPECT_TRUE(window.Frm().Closed());
  EXPECT_EQ(window.Frm().CopyThread, nullptr);
  EXPECT_EQ(window.Frm().ExitCode(), 0);
  EXPECT_TRUE(Exists((std::filesystem::path(destination) /
                      std::filesystem::path("Chan2/20240315/093000.wav").make_preferred())
                         .u16string()));
  EXPECT_TRUE(Exists(log));
  EXPECT_EQ(StoredString(u"Source Path"), source);
}

TEST_F(HeadlessWindowTest, RunThatCannotRunGivesItsVerdict) {
  ui::THeadlessWindow window;
  window.Frm().SetArguments({Path(u"missing"), Path(u"dst"), u"/ExitCode"});

  window.Run();

  EXPECT_TRUE(window.Frm().Closed());
  EXPECT_EQ(window.Frm().ExitCode(), 2);
}

// Nobody can fill in the fields: the window closes as soon as it is set up.
TEST_F(HeadlessWindowTest, WithoutArgumentsTheWindowClosesAfterItsSetUp) {
  ui::THeadlessWindow window;

  window.Run();

  EXPECT_TRUE(window.Frm().Closed());
  EXPECT_EQ(window.Frm().ExitCode(), 0);
}

}  // namespace
