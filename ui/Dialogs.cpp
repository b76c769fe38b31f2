#include "ui/Dialogs.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>

#include "help/FmHelp.h"
#include "platform/Exception.h"

namespace Dialogs {
namespace {

class ScreenPresenter final : public Presenter {
 public:
  void ShowMessage(MessageKind kind, const QString& text) override {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    ApplicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }

  QString BrowseForFolder(const FolderRequest& request) override {
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // A read-only model is how the dialog leaves out its new-folder button.
    if (!request.NewFolderButton) options |= QFileDialog::ReadOnly;
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), request.Prompt,
                                             request.StartFolder, options);
  }

  void ShowHelp() override {
    if (FrmHelp != nullptr) FrmHelp->exec();
  }

  void DebugOutput(const QString& text) override { qDebug().noquote() << text; }

  void Beep() override { QApplication::beep(); }
};

class StreamPresenter final : public Presenter {
 public:
  void ShowMessage(MessageKind, const QString& text) override {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", qPrintable(ApplicationTitle()), line.toUtf8().constData());
    std::fflush(stderr);
  }

  QString BrowseForFolder(const FolderRequest&) override { return {}; }

  void ShowHelp() override {
    std::fprintf(stdout, "%s\n", TFrmHelp::HelpText().toUtf8().constData());
    std::fflush(stdout);
  }

  void DebugOutput(const QString& text) override { qDebug().noquote() << text; }

  void Beep() override {}
};

Presenter* replacement = nullptr;
bool headless = false;

Presenter& Current() {
  static ScreenPresenter screen;
  static StreamPresenter streams;
  if (replacement != nullptr) return *replacement;
  if (headless) return streams;
  return screen;
}

}  // namespace

void SetPresenter(Presenter* presenter) { replacement = presenter; }

void SetHeadless(bool value) { headless = value; }
bool Headless() { return headless; }

QByteArray PlatformsToTry() {
  QByteArrayList platforms;
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    platforms = qgetenv("QT_QPA_PLATFORM").split(';');
  } else {
    // In the order Qt itself takes them: Wayland first where it is named.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) platforms << "wayland";
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << "xcb";
  }
  const bool offscreenListed = std::any_of(platforms.cbegin(), platforms.cend(), [](const QByteArray& entry) {
    return entry.split(':').constFirst().trimmed().compare("offscreen", Qt::CaseInsensitive) == 0;
  });
  if (!offscreenListed) platforms << "offscreen";
  return platforms.join(';');
}

bool ShowsWindows(const QString& platformName) {
  for (const char* screenless : {"offscreen", "minimal", "minimalegl"}) {
    if (platformName.compare(QLatin1String(screenless), Qt::CaseInsensitive) == 0) return false;
  }
  return true;
}

QString ApplicationTitle() { return QStringLiteral("Tarnivox Backup"); }

void ShowMessage(const QString& text) { Current().ShowMessage(MessageKind::Plain, text); }

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowError(const QString& message) { Current().ShowMessage(MessageKind::Error, ErrorBoxText(message)); }

void ShowException(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const platform::Exception*>(&failure))
    ShowError(QString::fromStdU16String(own->Message()));
  else
    ShowError(QString::fromLocal8Bit(failure.what()));
}

void ShowCurrentException() {
  try {
    throw;
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowError(QString());
  }
}

QString BrowseForFolder(const FolderRequest& request) { return Current().BrowseForFolder(request); }
void ShowHelp() { Current().ShowHelp(); }
void DebugOutput(const QString& text) { Current().DebugOutput(text); }
void Beep() { Current().Beep(); }

}  // namespace Dialogs
