// The program entry: the application, the main window and the help window,
// and the event loop until the main window has closed. The exit status is
// always 0.

#include <QApplication>
#include <QStringList>

#include <exception>
#include <memory>

#include "help/FmHelp.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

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
      Dialogs::ShowCurrentException();
    }
    return false;
  }
};

// The arguments as the system gave them, decoded losslessly, so that a
// folder whose name is not valid UTF-8 can still be named.
QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromStdU16String(platform::FromNative(argv[i]));
  return arguments;
}

// Without a display the program runs under a scheduler, whose mail or journal
// should carry only what the program itself has to say: the offscreen
// platform's notes about window hints and a missing runtime folder are not
// for that reader. Critical and fatal messages still go through.
QtMessageHandler qtDefaultHandler = nullptr;

void QuietQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) qtDefaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  const bool headless = !Dialogs::DisplayAvailable();
  if (headless) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtDefaultHandler = qInstallMessageHandler(QuietQtNotes);
  }

  TApplication application(argc, argv);
  Dialogs::SetHeadless(headless);
  try {
    auto window = std::make_unique<TFrmMain>();
    FrmMain = window.get();
    // Qt has taken its own options out of argv by now.
    FrmMain->SetArguments(Arguments(argc, argv));
    FrmHelp = new TFrmHelp(FrmMain);  // owned by the main window
    FrmMain->show();
    QApplication::exec();
    // A job that has just ended may still be freeing itself on its worker.
    platform::TThread::WaitForFreedThreads(10000);
    FrmHelp = nullptr;
    FrmMain = nullptr;
  } catch (...) {
    Dialogs::ShowCurrentException();
  }
  return 0;
}
