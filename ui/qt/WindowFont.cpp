#include "ui/qt/WindowFont.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStandardPaths>
#include <QWidget>

namespace ui::qt {
namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kDesignPixelSize = 11;
// Below this the captions would be hard to read; a font that needs less is
// no fit for the layout.
constexpr int kSmallestPixelSize = 8;

bool TahomaAvailable() { return QFontInfo(QFont(kTahoma)).family() == kTahoma; }

}  // namespace

QStringList TahomaFolders() {
  QStringList folders = QStandardPaths::locateAll(
      QStandardPaths::GenericDataLocation, QStringLiteral("wine/fonts"), QStandardPaths::LocateDirectory);
  // A sandbox or a session script may leave /usr/share out of the search path.
  folders << QStringLiteral("/usr/share/wine/fonts");
  folders.removeDuplicates();
  return folders;
}

bool RegisterTahoma(const QStringList& folders) {
  if (TahomaAvailable()) return true;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("tahoma.ttf")))) continue;
    QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("tahoma.ttf")));
    // Without the bold face Qt would embolden the regular one itself.
    if (QFileInfo::exists(dir.filePath(QStringLiteral("tahomabd.ttf"))))
      QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("tahomabd.ttf")));
    if (TahomaAvailable()) return true;
  }
  return false;
}

QFont DesignFont() {
  static const bool registered = RegisterTahoma(TahomaFolders());
  static_cast<void>(registered);
  QFont font(kTahoma);
  font.setPixelSize(kDesignPixelSize);
  return font;
}

bool ApplyFittingFont(QWidget& window, QFont font, const std::function<bool()>& fits) {
  const int largest = font.pixelSize() > 0 ? font.pixelSize() : kDesignPixelSize;
  for (int size = largest; size >= kSmallestPixelSize; --size) {
    font.setPixelSize(size);
    window.setFont(font);
    if (fits()) return true;
  }
  return false;
}

}  // namespace ui::qt
