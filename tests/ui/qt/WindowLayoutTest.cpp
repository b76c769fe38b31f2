// The windows' layout: every caption whole and clear of its neighbours in
// the design font and in wider substitutes, and the size limits that the
// design gives with the window's frame.

#include <QCheckBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <ostream>

#include "QtTestSupport.h"
#include "ui/Form.h"
#include "ui/qt/FmHelp.h"
#include "ui/qt/WindowFont.h"

namespace {

using ui::qt::TFrmHelp;

// The outer limit, frame included; the frameless row below shows it as 610 x 315.
const QSize kLargest(ui::form::kLargestSize.Width, ui::form::kLargestSize.Height);

// What a person sees as cut or run together: text wider or taller than its
// control, a control outside its parent, or one that touches another.
void ExpectCaptionsWhole(const QWidget& window, const char* font) {
  const QList<QWidget*> captions = window.findChildren<QWidget*>();
  int checked = 0;
  // Hidden widgets are checked too, since findChildren does not look at visibility.
  for (const QWidget* widget : captions) {
    int textWidth = 0;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
      textWidth = label->fontMetrics().horizontalAdvance(text);
      EXPECT_LE(textWidth, label->contentsRect().width())
          << font << ": \"" << text.toStdString() << "\" is cut";
    } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
      text = box->text();
      // The size hint adds the tick box and its gap to the text, which a text measurement alone
      // would miss.
      EXPECT_LE(box->sizeHint().width(), box->width()) << font << ": \"" << text.toStdString() << "\" is cut";
    } else {
      // Other widgets are not captions, but they still count as siblings below.
      continue;
    }
    ++checked;
    EXPECT_LE(widget->fontMetrics().height(), widget->height()) << font << ": " << text.toStdString();
    const QWidget& parent = *widget->parentWidget();
    EXPECT_TRUE(parent.contentsRect().contains(widget->geometry()))
        << font << ": \"" << text.toStdString() << "\" leaves its panel";
    // Two pixels apart at least, or the captions read as one.
    const QRect reach = widget->geometry().marginsAdded(QMargins(2, 0, 2, 0));
    // Direct children only: geometry() is relative to the parent, so rectangles from another level
    // could not be compared.
    for (const QWidget* sibling : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == widget) continue;
      EXPECT_FALSE(reach.intersects(sibling->geometry()))
          << font << ": \"" << text.toStdString() << "\" runs into a " << sibling->metaObject()->className();
    }
  }
  // Without this, a window with no captions would pass.
  EXPECT_GT(checked, 0);
}

void ExpectHelpLinesWhole(const TFrmHelp& help, const char* font) {
  const QPlainTextEdit& memo = *help.Memo1;
  const QFontMetrics metrics(memo.font());
  // The document margin lies on both sides of the text, so twice its size is lost in width and in
  // height.
  const int margins = 2 * static_cast<int>(memo.document()->documentMargin());
  const QStringList lines = TFrmHelp::HelpText().split(QLatin1Char('\n'));
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), memo.contentsRect().width() - margins)
        << font << ": \"" << line.toStdString() << "\" is cut";
  // Each text line needs one line spacing, so an empty last line after a final newline counts as
  // well.
  EXPECT_LE(lines.size() * metrics.lineSpacing(), memo.contentsRect().height() - margins)
      << font << ": the last lines are cut";
}

// Holds a function, not a QFont, because the table is built at program start, before the
// QApplication that fonts need; the test calls it after SetUp.
struct FontCase {
  const char* Rule;
  QFont (*Font)();
};

void PrintTo(const FontCase& row, std::ostream* out) { *out << row.Rule; }

class CaptionFitTest : public QtUiTest, public testing::WithParamInterface<FontCase> {};

TEST_P(CaptionFitTest, NoCaptionIsCutOrRunsIntoAnother) {
  const FontCase& row = GetParam();
  const QFont font = row.Font();
  // QFontInfo gives the family really used, so a failure names the substitute when the requested
  // font is missing.
  const std::string name = QFontInfo(font).family().toStdString() + " (" + row.Rule + ")";

  auto window = StartedQtWindow({"/dt"});
  window->UseFont(font);
  ExpectCaptionsWhole(*window, name.c_str());
  // The 16 px row passes only if UseFont reduces the size to 11 or less.
  EXPECT_LE(window->font().pixelSize(), 11);

  TFrmHelp help;
  help.UseFont(font);
  ExpectHelpLinesWhole(help, name.c_str());
}

const FontCase kFontCases[] = {
    {"the design font", &ui::qt::DesignFont},
    {"the usual substitute",
     [] {
       QFont font(QStringLiteral("DejaVu Sans"));
       font.setPixelSize(11);
       return font;
     }},
    {"a wide fixed-pitch font",
     [] {
       QFont font(QStringLiteral("DejaVu Sans Mono"));
       font.setPixelSize(11);
       return font;
     }},
    {"a large font",
     [] {
       QFont font(QStringLiteral("DejaVu Sans"));
       font.setPixelSize(16);
       return font;
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, CaptionFitTest, testing::ValuesIn(kFontCases));

TEST_F(QtUiTest, WindowsUseWinesTahomaAtTheDesignSizeWhenInstalled) {
  if (!QFileInfo::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
    GTEST_SKIP() << "fonts-wine is not installed";
  auto window = StartedQtWindow();
  TFrmHelp help;
  // The casts give both entries one pointer type, which the braced list needs.
  for (const QWidget* shown :
       {static_cast<const QWidget*>(window.get()), static_cast<const QWidget*>(&help)}) {
    EXPECT_EQ(QFontInfo(shown->font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(shown->font().pixelSize(), 11) << "Tahoma 8 fits as designed";
  }
}

// LargestClient is the largest outer size less the frame: 610 - 8 - 8 = 594 and 315 - 31 - 8 = 276
// for the design's frame. PanelMargin shrinks with the width while the panel stays put: 610 - 24,
// 594 - 8 and 608 - 22 all give 586.
struct FrameCase {
  const char* Rule;
  QMargins Frame;
  QSize LargestClient;
  int PanelMargin;  // from the date/time panel to the right edge of the widest window
};

void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.Rule; }

class FrameSizeTest : public QtUiTest, public testing::WithParamInterface<FrameCase> {};

// The largest window's size counts its frame and title bar.
TEST_P(FrameSizeTest, LargestSizeIncludesTheFrame) {
  const FrameCase& row = GetParam();
  auto window = StartedQtWindow({"/dt"});
  window->ApplyFrameMargins(row.Frame);
  // Beyond every limit in the table, so resize() stops at the maximum size in force for this
  // frame.
  window->resize(1000, 1000);
  EXPECT_EQ(window->size(), row.LargestClient) << row.Rule;
  EXPECT_EQ(window->size().grownBy(row.Frame), kLargest) << row.Rule;
  // The client area spans the window's width.
  EXPECT_EQ(window->width() - window->PnlDateTime->geometry().right() - 1, row.PanelMargin) << row.Rule;
}

const FrameCase kFrameCases[] = {
    {"no frame", QMargins(), QSize(610, 315), 24},
    {"the design's frame: 8 px borders, 23 px title", QMargins(8, 31, 8, 8), QSize(594, 276), 8},
    {"a thin frame", QMargins(1, 24, 1, 1), QSize(608, 290), 22},
};

INSTANTIATE_TEST_SUITE_P(Table, FrameSizeTest, testing::ValuesIn(kFrameCases));

TEST_F(QtUiTest, ShownWindowFollowsItsRealFrame) {
  auto window = StartedQtWindow();
  window->show();
  // The window system adds the frame on showing, so it is measured only after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  // Both right() and bottom() are one short of the true edge, which cancels out in the
  // differences. With no frame the margins are zero and the maximum is kLargest itself.
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  EXPECT_EQ(window->maximumSize().grownBy(frame), kLargest);
}

}  // namespace
