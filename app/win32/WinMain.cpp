// The program entry on Windows: with two or more arguments the unattended
// command line, which creates no window at all (a scheduled run must not take
// the keyboard focus from the program a person is typing in); otherwise the
// main window and the help window, and the message loop until the main
// window has closed. The exit status is 0 unless /ExitCode asks for the last
// run's verdict.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/Help.h"
#include "cli/Main.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/win32/CommandLine.h"
#include "ui/win32/FmHelp.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/MessageLoop.h"
#include "ui/win32/ScreenPresenter.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  const std::vector<std::u16string> arguments =
      ui::win32::CommandLineArguments(platform::FromWide(::GetCommandLineW()));
  if (arguments.size() >= 2) return cli::Main(arguments, cli::TProgram::kWindow);
  // The folder browser is a COM object.
  const ui::win32::TComApartment com;
  int status = 0;
  try {
    auto window = std::make_unique<ui::win32::TMainWindow>();
    ui::FrmMain = &window->Frm();
    ui::FrmMain->SetArguments(arguments);
    {
      // The help window belongs to the main window, which takes it along
      // when it goes: it must go first, not be destroyed a second time.
      ui::win32::TFrmHelp help(window->Handle(), cli::HelpText());
      ui::win32::TScreenPresenter screen(window->Handle(), help);
      ui::SetScreenPresenter(&screen);
      struct TScreenPresenterEnds {
        ~TScreenPresenterEnds() { ui::SetScreenPresenter(nullptr); }
      } screenPresenterEnds;
      window->Show(showCommand);
      // A failure that escapes a message's handling is shown in the error
      // box and the loop goes on.
      for (;;) {
        try {
          ui::win32::TMessageLoop::Run();
          break;
        } catch (...) {
          ui::ShowCurrentException();
        }
      }
    }
    status = ui::FrmMain->ExitCode();
    ui::FrmMain = nullptr;
    window.reset();
  } catch (...) {
    ui::ShowCurrentException();
  }
  return status;
}
