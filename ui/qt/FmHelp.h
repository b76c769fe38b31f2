#pragma once
// The help window: the command-line summary and the maker's notice, with one
// OK button. One instance lives from start-up to the end of the program,
// shown by the screen's presenter (ui/qt/ScreenPresenter.h).

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace ui::qt {

class TFrmHelp : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmHelp(QWidget* parent = nullptr);

  // The lines the window shows, joined by line feeds (cli::HelpText).
  static QString HelpText();

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BtnOK = nullptr;

  void BtnOKClick();

  // Draws the window in the font, shrunk where needed so that every line of
  // the text shows whole; the window starts in the design font.
  void UseFont(const QFont& font);
};

}  // namespace ui::qt
