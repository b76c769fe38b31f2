// The help window under the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>

#include "QtTestSupport.h"
#include "ui/Form.h"
#include "ui/qt/FmHelp.h"

namespace {

using ui::qt::TFrmHelp;

// Checks the help window's text, its layout against the form's design table, and its keyboard and
// modal behaviour. Tests that press keys first show and activate the window, because focus and key
// delivery depend on it. The modal test instead queues its actions before it calls exec(), which
// does not return until the window closes. The fixture makes sure that the application object
// exists before a test builds a widget.
class FmHelpTest : public testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }

  // Shows the window the way the program does, and waits until it may take keys.
  static void ShowAndActivate(TFrmHelp& help) {
    help.show();
    help.activateWindow();
    // A failed ASSERT leaves only this helper, not the test that called it; it also requires the
    // helper to return void.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
  }
};

TEST_F(FmHelpTest, HelpTextHasItsLinesWithTheirLeadingBlanks) {
  const QStringList lines = TFrmHelp::HelpText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines[0], QStringLiteral(" Command Line Options"));
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(
      lines[2],
      QStringLiteral(" TarnivoxBackup <SourceFolder> <DestinationFolder> [/Maxage:xxx]  [/Log:LogFileName]"));
  EXPECT_EQ(lines[3], QStringLiteral("         Where: xx is the number of days to backup (default 10)"));
  EXPECT_EQ(
      lines[4],
      QStringLiteral("                      LogFileName is the path and name of the log file. (optional)"));
  // The switches beyond the first design, one a line.
  const char* const switches[] = {"/Background", "/CatchUp",  "/List",     "/ExitCode",
                                  "/Report:",    "/Metrics:", "/NoCreate", "/Verify"};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(
        lines[5 + i].trimmed().startsWith(QString::fromLatin1(i == 0 ? "Also: /Background" : switches[i])))
        << lines[5 + i].toStdString();
  EXPECT_EQ(lines[13], QString());
  EXPECT_TRUE(lines[14].startsWith(QString(16, QLatin1Char(' ')))) << lines[14].toStdString();
  // The check for 16 blanks would pass with 17 too, so the character after them must not be a
  // blank.
  EXPECT_NE(lines[14].at(16), QLatin1Char(' ')) << "the notice follows exactly 16 blanks";
  EXPECT_TRUE(lines[14].contains(QStringLiteral("Velqor, Inc."))) << lines[14].toStdString();
}

TEST_F(FmHelpTest, WindowAndControlsHaveTheirFixedSizesAndSettings) {
  TFrmHelp help;
  const ui::form::THelpDesign& design = ui::form::kHelp;
  const auto rect = [](const ui::form::TRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); };
  const auto text = [](std::u16string_view t) { return QString::fromUtf16(t.data(), t.size()); };
  EXPECT_EQ(help.windowTitle(), text(ui::form::kTitle));
  EXPECT_EQ(help.size(), QSize(design.ClientSize.Width, design.ClientSize.Height));
  EXPECT_EQ(help.minimumSize(), help.maximumSize()) << "not resizable";
  EXPECT_FALSE(help.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(help.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(help.font().family(), QStringLiteral("Tahoma"));
  // A substitute for a missing Tahoma may be drawn smaller, so that the text fits.
  if (QFontInfo(help.font()).family() == QStringLiteral("Tahoma")) {
    EXPECT_EQ(help.font().pixelSize(), 11);
  }

  ASSERT_NE(help.Memo1, nullptr);
  EXPECT_EQ(help.Memo1->geometry(), rect(design.Memo));
  EXPECT_EQ(help.Memo1->toPlainText(), TFrmHelp::HelpText());
  EXPECT_TRUE(help.Memo1->isReadOnly());
  EXPECT_EQ(help.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(help.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(help.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Only the Tab bit must be missing. A click may still put the focus here, which selecting text
  // with the mouse needs.
  EXPECT_FALSE(help.Memo1->focusPolicy() & Qt::TabFocus);

  ASSERT_NE(help.BtnOK, nullptr);
  EXPECT_EQ(help.BtnOK->text(), text(design.OkCaption));
  EXPECT_EQ(help.BtnOK->geometry(), rect(design.Ok));
  EXPECT_TRUE(help.BtnOK->isDefault());
}

TEST_F(FmHelpTest, KeyboardReachesOnlyTheOkButtonAndTheTextCannotBeChanged) {
  TFrmHelp help;
  ShowAndActivate(help);
  EXPECT_EQ(QApplication::focusWidget(), help.BtnOK);
  // With a single tab stop the focus goes round and comes back to the same button.
  QTest::keyClick(&help, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), help.BtnOK) << "the text box is no tab stop";

  QTest::mouseClick(help.Memo1->viewport(), Qt::LeftButton);
  QTest::keyClicks(help.Memo1, QStringLiteral("typed"));
  QTest::keyClick(help.Memo1, Qt::Key_Backspace);
  QTest::keyClick(help.Memo1, Qt::Key_Delete);
  EXPECT_EQ(help.Memo1->toPlainText(), TFrmHelp::HelpText());
  help.Memo1->selectAll();
  // Compares lengths, not texts: Qt returns a selection with U+2029 in place of each line break,
  // so the strings differ while their sizes agree.
  EXPECT_EQ(help.Memo1->textCursor().selectedText().size(), TFrmHelp::HelpText().size())
      << "still selectable";

  // The click into the text may have moved the focus, so showing the window again has to put it
  // back on OK.
  help.hide();
  ShowAndActivate(help);
  EXPECT_EQ(help.focusWidget(), help.BtnOK) << "OK has the focus each time the window opens";
}

// One key press and whether it closes the window. The rule doubles as the test's name.
struct KeyCase {
  const char* rule;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool closes;
};

// Names the case by its rule in test output, instead of its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.rule; }

class FmHelpKeyTest : public FmHelpTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(FmHelpKeyTest, KeyPressedOnTheOpenWindow) {
  TFrmHelp help;
  ShowAndActivate(help);
  // Goes to the widget that has the focus, as a real key would, and not to a button picked by the
  // test.
  QTest::keyClick(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
  // A mnemonic animates the button press, so the close may come a moment later.
  const bool closed = QTest::qWaitFor([&] { return !help.isVisible(); }, 500);
  // The wait ends as soon as the window is hidden. A row that expects the window to stay open
  // would take the full 500 ms.
  EXPECT_EQ(closed, GetParam().closes);
}

// The rules become test names, which may hold only letters, digits and underscores; hence
// "alt_o_presses_ok" and not "Alt+O".
INSTANTIATE_TEST_SUITE_P(Keys, FmHelpKeyTest,
                         testing::Values(KeyCase{"escape_closes", Qt::Key_Escape, Qt::NoModifier, true},
                                         KeyCase{"enter_presses_ok", Qt::Key_Return, Qt::NoModifier, true},
                                         KeyCase{"space_presses_ok", Qt::Key_Space, Qt::NoModifier, true},
                                         KeyCase{"alt_o_presses_ok", Qt::Key_O, Qt::AltModifier, true}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.rule);
                         });

// The modal show as both callers use it: Esc, OK or the close box end it,
// and the same window shows again centred over its owner.
TEST_F(FmHelpTest, ModalShowEndsByEscOkOrCloseAndStaysCentred) {
  QWidget owner;
  owner.setGeometry(100, 50, 600, 400);  // within the offscreen screen's 800 x 600
  owner.show();
  TFrmHelp help(&owner);

  // Allows 4 pixels in all, across plus down, for rounding and frames: 2 and 2 pass, 3 and 2 do
  // not.
  const auto expectCentred = [&] {
    const QPoint delta = help.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(delta.manhattanLength(), 4) << delta.x() << "," << delta.y();
  };
  // exec() blocks, so the check and the key are queued first and run inside its own event loop. If
  // nothing closed the window there, the test would hang.
  QTimer::singleShot(0, &help, [&] {
    expectCentred();
    QTest::keyClick(help.BtnOK, Qt::Key_Escape);
  });
  help.exec();
  EXPECT_FALSE(help.isVisible());

  QTimer::singleShot(0, &help, [&] { QTest::mouseClick(help.BtnOK, Qt::LeftButton); });
  help.exec();
  EXPECT_FALSE(help.isVisible());

  // Moves the owner by about 100 pixels each way. A window that kept its old place would be some
  // 200 off by the measure above, far beyond the 4 allowed.
  owner.move(200, 150);
  QTimer::singleShot(0, &help, [&] {
    expectCentred();
    EXPECT_EQ(help.Memo1->toPlainText(), TFrmHelp::HelpText());
    help.close();  // what the close box does
  });
  help.exec();
  EXPECT_FALSE(help.isVisible());
}

}  // namespace
