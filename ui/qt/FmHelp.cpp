#include "ui/qt/FmHelp.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>

#include "cli/Help.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/qt/WindowFont.h"

namespace ui::qt {

namespace {

namespace form = ui::form;

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }
QRect QtRect(const form::TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width, rect.Height); }

// Puts the focus on OK whenever the window shows.
class TFrmHelpKeys : public QObject {
 public:
  explicit TFrmHelpKeys(TFrmHelp* help) : QObject(help), help_(help) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) help_->BtnOK->setFocus();
    return QObject::eventFilter(watched, event);
  }

 private:
  TFrmHelp* help_;
};

}  // namespace

TFrmHelp::TFrmHelp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(Q(form::kTitle));
  setFixedSize(form::kHelp.ClientSize.Width, form::kHelp.ClientSize.Height);
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(QtRect(form::kHelp.Memo));
  Memo1->setPlainText(HelpText());
  Memo1->setReadOnly(true);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click may still focus it, so that the text can be selected and copied.
  Memo1->setFocusPolicy(Qt::ClickFocus);

  BtnOK = new QPushButton(Q(form::kHelp.OkCaption), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setGeometry(QtRect(form::kHelp.Ok));
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &TFrmHelp::BtnOKClick);

  UseFont(ui::qt::DesignFont());

  // Esc is the dialog's own: reject(), which closes it as OK does.
  installEventFilter(new TFrmHelpKeys(this));
}

QString TFrmHelp::HelpText() { return QString::fromStdU16String(cli::HelpText()); }

void TFrmHelp::UseFont(const QFont& font) {
  // The text box neither wraps nor scrolls, so a line wider than the box
  // would be cut off where the box ends.
  const QStringList lines = HelpText().split(QLatin1Char('\n'));
  const auto fits = [this, &lines] {
    const QFontMetrics metrics(Memo1->font());
    const int margins = 2 * static_cast<int>(Memo1->document()->documentMargin());
    // The text cursor takes a pixel at the end of the line.
    const int room = Memo1->contentsRect().width() - margins - 1;
    const bool wide = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
      return metrics.horizontalAdvance(line) > room;
    });
    return !wide && lines.size() * metrics.lineSpacing() <= Memo1->contentsRect().height() - margins;
  };
  const bool fitted = ui::qt::ApplyFittingFont(*this, font, fits);
  // At the smallest legible size a line may still be too long: it then
  // wraps rather than losing its end.
  Memo1->setLineWrapMode(fitted ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TFrmHelp::BtnOKClick() { close(); }

}  // namespace ui::qt
