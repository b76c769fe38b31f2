/*
 * Turns the program's requests to show or ask something into modal Qt dialogs, and works out which
 * display platforms Qt may use. Text crosses as UTF-16 and becomes QString for Qt; chosen paths
 * return with the system's own separators. Dialogs hang on whichever window is active and hold the
 * caller until closed. The two free functions at the end use no presenter state, only the
 * environment or the name passed in.
 */
#include "ui/qt/ScreenPresenter.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

#include "platform/OpenDocument.h"

namespace ui::qt {

void TScreenPresenter::ShowMessage(TMessageKind kind, const std::u16string& text) {
  QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromStdU16String(ApplicationTitle()), QString::fromStdU16String(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  // Runs its own event loop, so timers and other events are still served while the caller waits.
  box.exec();
}

std::u16string TScreenPresenter::BrowseForFolder(const TFolderRequest& request) {
  QFileDialog::Options options = QFileDialog::ShowDirsOnly;
  // A read-only model is how the dialog leaves out its new-folder button.
  if (!request.NewFolderButton) options |= QFileDialog::ReadOnly;
  const QString chosen = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), QString::fromStdU16String(request.Prompt),
      QString::fromStdU16String(request.StartFolder), options);
  // A cancelled dialog gives an empty string, which passes through unchanged: empty means no
  // choice.
  return QDir::toNativeSeparators(chosen).toStdU16String();
}

std::u16string TScreenPresenter::BrowseForSaveFile(const SaveFileRequest& request) {
  const QString chosen = QFileDialog::getSaveFileName(
      QApplication::activeWindow(), QString::fromStdU16String(request.Title),
      QString::fromStdU16String(request.StartFile), QStringLiteral("Log files (*.log);;All files (*)"),
      nullptr, QFileDialog::DontConfirmOverwrite);
  return QDir::toNativeSeparators(chosen).toStdU16String();
}

void TScreenPresenter::ShowHelp() { help_.exec(); }

// Not QDesktopServices: the opener's own output would reach the program's
// standard streams, and the path's spelling is the platform layer's to keep.
std::u16string TScreenPresenter::OpenDocument(const std::u16string& path) {
  return platform::OpenDocument(path);
}

void TScreenPresenter::DebugOutput(const std::u16string& text) {
  // Without noquote, QDebug would put the text in quotes and escape special characters.
  qDebug().noquote() << QString::fromStdU16String(text);
}

void TScreenPresenter::Beep() { QApplication::beep(); }

QByteArray PlatformsToTry() {
  QByteArrayList platforms;
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    platforms = qgetenv("QT_QPA_PLATFORM").split(';');
  } else {
    // In the order Qt itself takes them: Wayland first where it is named.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) platforms << "wayland";
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << "xcb";
  }
  // An entry may carry arguments after a colon, so only the trimmed part before it counts: "
  // Offscreen:x" matches.
  const bool offscreenListed = std::any_of(platforms.cbegin(), platforms.cend(), [](const QByteArray& entry) {
    return entry.split(':').constFirst().trimmed().compare("offscreen", Qt::CaseInsensitive) == 0;
  });
  // With only DISPLAY set the result is "xcb;offscreen"; a user's "offscreen;xcb" keeps its order.
  if (!offscreenListed) platforms << "offscreen";
  return platforms.join(';');
}

bool ShowsWindows(const QString& platformName) {
  // Compares whole names, ignoring case, so an argument suffix must be removed beforehand.
  for (const char* screenless : {"offscreen", "minimal", "minimalegl"}) {
    if (platformName.compare(QLatin1String(screenless), Qt::CaseInsensitive) == 0) return false;
  }
  return true;
}

}  // namespace ui::qt
