#pragma once
// The font both windows are drawn in, and the rule that keeps every caption
// whole when the system lacks it.

#include <QFont>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui::qt {

// Tahoma 8, as the windows were laid out in: 11 pixels at the 96 dpi of that
// layout. Tahoma itself is rarely installed on Linux, but Wine ships one with
// the same metrics; the first call makes it known to the application when the
// system has none of its own.
QFont DesignFont();

// The folders searched for Wine's Tahoma, in order: every data folder of the
// system's search path, then the package's usual place.
QStringList TahomaFolders();

// Registers tahoma.ttf and tahomabd.ttf from the first of the folders that
// holds them; true when a Tahoma is available afterwards.
bool RegisterTahoma(const QStringList& folders);

// Gives the window the font at the largest pixel size, from the font's own
// down to a legible floor, at which fits() holds: a substitute wider than the
// design's font then shrinks instead of cutting captions short or running
// them into each other, and the controls stay where the layout puts them.
// Returns whether some size fitted; the floor is kept when none did.
bool ApplyFittingFont(QWidget& window, QFont font, const std::function<bool()>& fits);

}  // namespace ui::qt
