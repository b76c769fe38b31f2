// /ExitCode: the exit status says how the last run ended, so that a
// scheduler or a monitor sees a failed night as failed. Without it the
// status stays 0 whatever happened.

#include <filesystem>
#include <functional>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"

namespace {

// Ends a backup in five ways, each once with the exit status wanted and once without, and compares
// ExitCode() with the row's number. A pass clears the folders, opens a new window, types the
// defaults and lets the row change them. Then it starts the run, and stops it or waits for its end
// before it reads the code.
class VerdictTest : public UiTest {};

TEST_F(VerdictTest, ExitStatusFollowsHowTheLastRunEnded) {
  struct Row {
    const char* Outcome;
    std::function<void(TestWindow&)> Arrange;  // before the run
    bool Stop;
    int Expected;
  };
  const Row rows[] = {
      {"completed", [](TestWindow&) {}, false, 0},
      {"with a folder error", [this](TestWindow&) { WriteFile(u"dst/Chan1/20240315", "in the way"); }, false,
       1},
      {"source missing", [this](TestWindow& w) { w.Type(TControl::BEdtSourcePath, Path(u"missing")); }, false,
       2},
      {"log folder cannot be made",
       [this](TestWindow& w) {
         WriteFile(u"blocker");
         w.Type(TControl::BEdtLogFile, Path(u"blocker/logs/run.log"));
       },
       false, 2},
      {"stopped", [](TestWindow& w) { w.Type(TControl::EdtMaxAge, u"50000"); }, true, 3},
  };
  for (const Row& row : rows) {
    for (const bool wanted : {true, false}) {
      SCOPED_TRACE(std::string(row.Outcome) + (wanted ? " with /ExitCode" : " without"));
      // The second row puts a file inside dst and the fourth makes blocker a file; left there,
      // they would spoil the passes that follow.
      std::filesystem::remove_all(std::filesystem::path(Path(u"dst")));
      std::filesystem::remove_all(std::filesystem::path(Path(u"blocker")));
      auto window = StartedWindow();
      window->Type(TControl::BEdtSourcePath, MakeSourceTree());
      window->Type(TControl::BEdtDestinationPath, Path(u"dst"));
      window->Type(TControl::EdtMaxAge, u"1");
      (*window)->VerdictWanted = wanted;
      // Comes after the defaults, so that what a row types replaces them.
      row.Arrange(*window);
      (*window)->StartBackup();
      if (row.Stop) window->Handle(&TFrmMain::BtnStartClick);
      // There may be no thread to wait for, as after a stop.
      if ((*window)->CopyThread != nullptr) WaitForRunEnd(*window);
      EXPECT_EQ((*window)->ExitCode(), wanted ? row.Expected : 0);
    }
  }
}

}  // namespace
