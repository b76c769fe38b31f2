// The menu's catch-up tick and its preview: the tick is kept in the settings
// (and stored only once used) and makes the window's runs catch up; a
// preview run copies nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "UiTestSupport.h"
#include "platform/Text.h"

namespace {

class RunMenuTest : public UiTest {
 protected:
  std::unique_ptr<TestWindow> WindowWithFolders() {
    return WindowFor(MakeSourceTree(), Path(u"dst"), u"1", Path(u"run.log"));
  }
  std::string Log() const {
    std::ifstream in(std::filesystem::path(Path(u"run.log")), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(RunMenuTest, CatchUpTickIsKeptAndMakesTheWindowsRunsCatchUp) {
  {
    auto window = WindowWithFolders();
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_EQ(Log().find("Catch-up"), std::string::npos) << "no catch-up unless ticked";
    window->View.Close();
  }
  EXPECT_EQ(StoredInteger(u"Catch Up"), std::nullopt) << "an unused menu item stores nothing";

  {
    auto window = WindowWithFolders();
    window->Input.Clicked(TControl::CatchUp1);
    EXPECT_TRUE(window->View.Checked[TControl::CatchUp1]);
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_NE(Log().find("Catch-up: "), std::string::npos);
    EXPECT_TRUE(Exists(Path(u"dst/.tarnivox-backup-catch-up")));
    window->View.Close();
  }
  auto reopened = StartedWindow();
  EXPECT_TRUE(reopened->View.Checked[TControl::CatchUp1]);
  reopened->Input.Clicked(TControl::CatchUp1);
  EXPECT_FALSE(reopened->View.Checked[TControl::CatchUp1]);
}

TEST_F(RunMenuTest, NoCreateTickIsKeptAndARunIntoAMissingDestinationDoesNotStart) {
  {
    auto window = WindowWithFolders();
    window->Input.Clicked(TControl::NoCreate1);
    EXPECT_TRUE(window->View.Checked[TControl::NoCreate1]);
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_FALSE(Exists(Path(u"dst"))) << "a missing destination is not made";
    EXPECT_NE(Log().find("Destination folder not found: "), std::string::npos) << Log();
    (*window)->ApplicationEventsIdle();
    EXPECT_EQ(window->View.Status.rfind(u"Not run: Destination folder not found: ", 0), 0u)
        << platform::ToNative(window->View.Status);
    window->View.Close();
  }
  auto reopened = StartedWindow();
  EXPECT_TRUE(reopened->View.Checked[TControl::NoCreate1]);
  std::filesystem::create_directories(std::filesystem::path(Path(u"dst")));
  reopened->Input.Clicked(TControl::NoCreate1);
  EXPECT_FALSE(reopened->View.Checked[TControl::NoCreate1]);
}

TEST_F(RunMenuTest, PreviewRunCopiesNothingAndTheNextStartIsABackup) {
  auto window = WindowWithFolders();
  // A preview of a small tree may end while the click is still serving
  // messages, so the log, not the job's pointer, shows that it ran.
  window->Input.Clicked(TControl::Preview1);
  WaitForRunEnd(*window);
  EXPECT_NE(Log().find("WOULD COPY NEW     093000.wav"), std::string::npos) << Log();
  EXPECT_FALSE(Exists(Path(u"dst")));

  (*window)->StartBackup();
  WaitForRunEnd(*window);
  EXPECT_TRUE(Exists(Path(u"dst/Chan1/20240315/093000.wav")));
}

}  // namespace
