// The program entry: with two or more arguments the unattended command line,
// which starts no toolkit whatever the display; otherwise the application,
// the main window and the help window, and the event loop until the main
// window has closed. Where no window can be shown, the help and the version
// are printed and the program ends. The exit status is always 0, unless
// /ExitCode asks for a verdict.

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/Main.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/qt/FmHelp.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/ScreenPresenter.h"

namespace {

// A failure that escapes an event handler is shown in the error box and the
// loop goes on.
class TApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ui::ShowCurrentException();
    }
    return false;
  }
};

// Without a display the program runs under a scheduler, whose mail or journal
// should carry only what the program itself has to say: the offscreen
// platform's notes about window hints and a missing runtime folder are not
// for that reader. Critical and fatal messages still go through.
QtMessageHandler qtDefaultHandler = nullptr;

void QuietQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) qtDefaultHandler(type, context, message);
}

// Qt's notes from picking its platform wait until it is known whether a
// person will see the window: the notes of a display that could not be
// opened before the offscreen platform took over are not for a scheduler's
// reader, but a person at a screen gets them as Qt gives them.
struct THeldNote {
  QtMsgType Type;
  QByteArray File;
  int Line;
  QByteArray Function;
  QByteArray Category;
  QString Message;
};

// Qt may start threads of its own while it sets up its platform.
std::mutex heldNotesLock;
std::vector<THeldNote> heldNotes;

void DropHeldNotes() {
  const std::lock_guard lock(heldNotesLock);
  heldNotes.clear();
}

void ShowHeldNotes() {
  const std::lock_guard lock(heldNotesLock);
  for (const THeldNote& note : heldNotes) {
    const QMessageLogContext context(note.File.constData(), note.Line, note.Function.constData(),
                                     note.Category.constData());
    qtDefaultHandler(note.Type, context, note.Message);
  }
  heldNotes.clear();
}

void HoldQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    // What led up to it explains it.
    ShowHeldNotes();
    qtDefaultHandler(type, context, message);
    return;
  }
  const std::lock_guard lock(heldNotesLock);
  heldNotes.push_back({type, context.file, context.line, context.function, context.category, message});
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Where no display is named and no toolkit platform chosen, the window could
// only be drawn into memory, where nobody can use it.
bool NoDisplayNamed() { return !IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || NoDisplayNamed()) return cli::Main(cli::Arguments(argc, argv), cli::TProgram::kWindow);

  qputenv("QT_QPA_PLATFORM", ui::qt::PlatformsToTry());
  qtDefaultHandler = qInstallMessageHandler(HoldQtNotes);

  TApplication application(argc, argv);
  if (!ui::qt::ShowsWindows(QGuiApplication::platformName())) {
    // A display that could not be opened: nobody would see the window.
    qInstallMessageHandler(QuietQtNotes);
    DropHeldNotes();
    // Qt has taken its own options out of argv by now.
    return cli::Main(cli::Arguments(argc, argv), cli::TProgram::kWindow);
  }
  qInstallMessageHandler(qtDefaultHandler);
  ShowHeldNotes();
  int status = 0;  // as specified, unless /ExitCode asks for a verdict
  try {
    auto window = std::make_unique<ui::qt::TMainWindow>();
    ui::FrmMain = &window->Frm();
    // Qt has taken its own options out of argv by now.
    ui::FrmMain->SetArguments(cli::Arguments(argc, argv));
    {
      // The help window is a child of the main window, which would take it
      // along when it goes: it goes first.
      ui::qt::TFrmHelp help(window.get());
      ui::qt::TScreenPresenter screen(help);
      ui::SetScreenPresenter(&screen);
      struct TScreenPresenterEnds {
        ~TScreenPresenterEnds() { ui::SetScreenPresenter(nullptr); }
      } screenPresenterEnds;
      window->show();
      QApplication::exec();
    }
    status = ui::FrmMain->ExitCode();
    ui::FrmMain = nullptr;
  } catch (...) {
    ui::ShowCurrentException();
  }
  return status;
}
