// The Qt window as a view of the logic: what the user does with its widgets
// reaches the logic's handlers, and what the logic shows reaches the widgets.
// The rules themselves are tested in tests/ui against a fake view.

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

#include "QtTestSupport.h"
#include "engine/TCopyFiles.h"

namespace ui::form {
// Names the row of a table of the form's controls.
void PrintTo(const TControlDesign& design, std::ostream* out) { *out << design.Name; }
}  // namespace ui::form

namespace {

using ui::qt::TMainWindow;

// Drives the real Qt widgets with clicks, keys, focus changes and drops, then reads the result
// from the widgets, from the logic behind Frm() or from the presenter that stands in for dialogs.
// Layout, texts and menus are compared with the form's tables, so a change there is followed
// without new numbers here. Many tests run no event loop, so they process events or call
// UpdateControls() themselves where the running program would refresh when idle. Tests that depend
// on real focus must show and activate the window first. This helper sends a field the focus loss
// directly and needs neither.
void Leave(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason) {
  QFocusEvent leave(QEvent::FocusOut, reason);
  QCoreApplication::sendEvent(field, &leave);
  QCoreApplication::processEvents();
}

class MainWindowTest : public QtUiTest {};

namespace form = ui::form;

// Passes the length along, since a string view need not end in a zero. The result is a std::string
// because gtest prints that readably when a comparison fails.
std::string Utf8(std::u16string_view text) {
  return QString::fromUtf16(text.data(), text.size()).toStdString();
}

// Matches a widget to its kind by class, and a derived class counts as well. QLabel is itself a
// QFrame, so the Panel case alone would accept a label. The switch has no default, which lets a
// compiler warn when a new kind is left out.
bool IsOfKind(const QWidget& widget, form::TKind kind) {
  switch (kind) {
    case form::TKind::Label: return qobject_cast<const QLabel*>(&widget) != nullptr;
    case form::TKind::PathEdit:
    case form::TKind::DigitEdit: return qobject_cast<const QLineEdit*>(&widget) != nullptr;
    case form::TKind::Button: return qobject_cast<const QPushButton*>(&widget) != nullptr;
    case form::TKind::CheckBox: return qobject_cast<const QCheckBox*>(&widget) != nullptr;
    case form::TKind::DatePicker: return qobject_cast<const QDateEdit*>(&widget) != nullptr;
    case form::TKind::TimePicker: return qobject_cast<const QTimeEdit*>(&widget) != nullptr;
    case form::TKind::ProgressBar: return qobject_cast<const QProgressBar*>(&widget) != nullptr;
    case form::TKind::StatusBar: return qobject_cast<const QStatusBar*>(&widget) != nullptr;
    case form::TKind::Panel: return qobject_cast<const QFrame*>(&widget) != nullptr;
  }
  // Reached only by a value that is none of the listed kinds.
  return false;
}

// Reads the text of labels, buttons and line edits; the cast to QAbstractButton covers the check
// box too. Any other widget gives an empty string, so a bar or a panel passes only if its row in
// the form has no text.
std::string TextOf(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text().toStdString();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text().toStdString();
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text().toStdString();
  return "";
}

// Runs once for each row of the form's control table, so a control added there is tested without a
// change here.
class FormTest : public QtUiTest, public testing::WithParamInterface<form::TControlDesign> {};

// Labels and the check box may be wider than the form where their caption
// needs it; the rest sit exactly where the form puts them.
TEST_P(FormTest, ControlIsWhatTheFormDescribes) {
  const form::TControlDesign& row = GetParam();
  auto window = NewQtWindow();
  const QWidget* widget = window->Widget(row.Control);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(IsOfKind(*widget, row.Kind)) << widget->metaObject()->className();
  EXPECT_EQ(widget->objectName().toStdString(), row.Name);
  // None as the parent means that the control sits directly on the client area.
  EXPECT_EQ(widget->parentWidget(),
            row.Parent == TControl::None ? window->ClientArea : window->Widget(row.Parent));
  // TextOf() does not read pickers, so their text is left out of the comparison.
  if (row.Kind != form::TKind::DatePicker && row.Kind != form::TKind::TimePicker) {
    EXPECT_EQ(TextOf(*widget), Utf8(row.Text));
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    EXPECT_EQ(edit->placeholderText().toStdString(), Utf8(row.Cue));
    EXPECT_EQ(edit->actions().size(), row.Kind == form::TKind::PathEdit ? 1 : 0) << "the folder button";
  }
  const QRect place = widget->geometry();
  const QRect design(row.Place.Left, row.Place.Top, row.Place.Width, row.Place.Height);
  if (row.RightAligned) {
    // A right-aligned caption that needs more room grows to the left. With a design of left 10 and
    // width 50, a label 60 wide has to start at 0 to keep its right edge at 59.
    EXPECT_EQ(place.right(), design.right()) << "right-aligned to its picker";
    EXPECT_LE(place.left(), design.left());
  } else {
    EXPECT_EQ(place.left(), design.left());
  }
  EXPECT_EQ(place.top(), design.top());
  EXPECT_EQ(place.height(), design.height());
  if (row.Kind == form::TKind::Label || row.Kind == form::TKind::CheckBox) {
    EXPECT_GE(place.width(), design.width());
  } else {
    EXPECT_EQ(place.width(), design.width());
  }
}

// Control names serve as test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Form, FormTest, testing::ValuesIn(form::kControls),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindowTest, TabWalksTheControlsInTheFormsOrder) {
  auto window = NewQtWindow();
  std::vector<QWidget*> stops;
  for (const form::TControlDesign& design : form::kControls)
    if (form::IsTabStop(design.Kind)) stops.push_back(window->Widget(design.Control));
  // A fixed number beside the table: a control that gains or loses its tab stop has to be noticed
  // here.
  ASSERT_EQ(stops.size(), 10u);
  std::vector<QWidget*> walked;
  // Qt's focus chain is a ring through all the window's widgets, including some that are no tab
  // stops; those are passed over. The walk ends when it is back at the first stop.
  QWidget* widget = stops.front();
  do {
    if (std::find(stops.begin(), stops.end(), widget) != stops.end()) walked.push_back(widget);
    // The size limit in the loop's condition ends the walk after 11 entries if the chain never
    // returns to its start, so a broken order fails instead of hanging.
    widget = widget->nextInFocusChain();
  } while (widget != stops.front() && walked.size() <= stops.size());
  EXPECT_EQ(walked, stops);
}

TEST_F(MainWindowTest, MenuIsTheForms) {
  auto window = NewQtWindow();
  const QList<QAction*> bar = window->MainMenu1->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(form::kMenuBar)));
  for (qsizetype position = 0; position < bar.size(); ++position) {
    const form::TMenu& design = form::kMenuBar[position];
    EXPECT_EQ(bar[position]->text().toStdString(), Utf8(design.Caption));
    // An entry without items has no menu to look into; it must be there, but disabled.
    if (design.Items.empty()) {
      EXPECT_FALSE(bar[position]->isEnabled()) << "the separator";
      continue;
    }
    ASSERT_NE(bar[position]->menu(), nullptr);
    const QList<QAction*> items = bar[position]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(design.Items.size()));
    for (std::size_t item = 0; item < design.Items.size(); ++item) {
      EXPECT_EQ(items[static_cast<qsizetype>(item)]->text().toStdString(), Utf8(design.Items[item].Caption));
      // The same object, not just the same caption: otherwise a change made through Action() would
      // miss the entry that the user sees.
      EXPECT_EQ(items[static_cast<qsizetype>(item)], window->Action(design.Items[item].Control));
      EXPECT_EQ(items[static_cast<qsizetype>(item)]->isCheckable(), design.Items[item].Checkable);
    }
  }
}

TEST_F(MainWindowTest, AnchoredControlsFollowTheWindowsSize) {
  auto window = NewQtWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->resize(window->maximumSize());
  QCoreApplication::processEvents();
  const QSize client = window->ClientArea->size();
  // If the window could not grow, the margins below would match the design without any anchoring,
  // and the test would prove nothing.
  ASSERT_GT(client.width(), form::kClientSize.Width);
  for (const TControl anchored : {TControl::ProgressBar1, TControl::StatusBar}) {
    const form::TRect design = form::Design(anchored).Place;
    const QRect place = window->Widget(anchored)->geometry();
    EXPECT_EQ(place.left(), design.Left) << form::Name(anchored);
    // The right margin must stay as designed. QRect::right() is left + width - 1, hence the extra
    // 1: in a client 500 wide, a bar at left 10 and 480 wide ends at 489 and leaves 500 - 489 - 1
    // = 10. The bottom margin below works the same way.
    EXPECT_EQ(client.width() - place.right() - 1, form::kClientSize.Width - design.Left - design.Width)
        << form::Name(anchored);
    EXPECT_EQ(client.height() - place.bottom() - 1, form::kClientSize.Height - design.Top - design.Height)
        << form::Name(anchored);
  }
}

TEST_F(MainWindowTest, FolderButtonsBrowseIntoTheirField) {
  auto window = StartedQtWindow();
  // The answer the next folder dialog will give; it has to be set before the button is triggered.
  presenter.NextFolder = u"/data/rec";
  window->BEdtSourcePath->actions().first()->trigger();
  presenter.NextFolder = u"/backup";
  window->BEdtDestinationPath->actions().first()->trigger();
  ASSERT_EQ(presenter.FolderRequests.size(), 2u);
  // The source must exist already, so its browser offers no button to create a folder.
  EXPECT_FALSE(presenter.FolderRequests[0].NewFolderButton);
  EXPECT_EQ(window->BEdtSourcePath->text(), "/data/rec");
  EXPECT_EQ(window->BEdtDestinationPath->text(), "/backup");

  // The log field's asks for a file.
  presenter.NextSaveFile = u"/var/log/rec.log";
  window->BEdtLogFile->actions().first()->trigger();
  EXPECT_EQ(presenter.FolderRequests.size(), 2u);
  EXPECT_EQ(presenter.SaveFileRequests.size(), 1u);
  EXPECT_EQ(window->BEdtLogFile->text(), "/var/log/rec.log");
}

TEST_F(MainWindowTest, F4AndAltDownInAPathFieldBrowseAsItsButtonDoes) {
  auto window = StartedQtWindow();
  window->show();
  presenter.NextFolder = u"/data/rec";
  presenter.NextSaveFile = u"/var/log/rec.log";
  window->BEdtSourcePath->setFocus();
  QTest::keyClick(window->BEdtSourcePath, Qt::Key_F4);
  QTest::keyClick(window->BEdtSourcePath, Qt::Key_Down);                     // Down alone: the field's
  QTest::keyClick(window->BEdtSourcePath, Qt::Key_F4, Qt::ControlModifier);  // not a combo box's key
  QTest::keyClick(window->EdtMaxAge, Qt::Key_F4);                            // no browser there
  QTest::keyClick(window->BEdtLogFile, Qt::Key_Down, Qt::AltModifier);
  // Of the three presses in the source field only the plain F4 may browse, and the one in the age
  // field must not.
  ASSERT_EQ(presenter.FolderRequests.size(), 1u);
  EXPECT_FALSE(presenter.FolderRequests[0].NewFolderButton) << "the source's browser";
  EXPECT_EQ(window->BEdtSourcePath->text(), "/data/rec");
  EXPECT_EQ(presenter.SaveFileRequests.size(), 1u);
  EXPECT_EQ(window->BEdtLogFile->text(), "/var/log/rec.log");
}

TEST_F(MainWindowTest, ALongStatusShowsItsEndShortenedInTheMiddleAndWholeInItsTip) {
  auto window = StartedQtWindow();
  window->show();
  const QString text = "Copying: /srv/recorder/" + QString(150, 'x') + "/Chan1/20240315/101500.wav";
  // Measures with the status bar's own font and reads its width at each call, so the same check
  // holds after the resize below.
  const auto fits = [&](const QString& shown) {
    return window->StatusBar->fontMetrics().horizontalAdvance(shown) <= window->StatusBar->width();
  };
  window->SetStatusText(text.toStdU16String());
  const QString shown = window->StatusBar->currentMessage();
  EXPECT_TRUE(shown.startsWith("Copying: /srv/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/101500.wav")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(fits(shown)) << shown.toStdString();
  // The full text has to be kept apart from what is shown: a shortened line could not be shortened
  // anew for another width.
  EXPECT_EQ(window->StatusText(), text);
  EXPECT_EQ(window->StatusBar->toolTip(), text);

  // Shortened anew to each width the line takes.
  window->resize(window->width() - 200, window->height());
  QCoreApplication::processEvents();
  const QString narrower = window->StatusBar->currentMessage();
  // Fewer characters, yet the file name at the end must survive, since it tells which file is
  // being copied.
  EXPECT_LT(narrower.size(), shown.size()) << narrower.toStdString();
  EXPECT_TRUE(narrower.endsWith("/101500.wav")) << narrower.toStdString();
  EXPECT_TRUE(fits(narrower)) << narrower.toStdString();

  window->SetStatusText(u"Completed: 4 copied, 0 skipped");
  EXPECT_EQ(window->StatusBar->currentMessage(), "Completed: 4 copied, 0 skipped") << "what fits shows whole";
  window->SetStatusText(u"");
  // The tip has to be cleared together with the line, or it would still name the earlier file.
  EXPECT_EQ(window->StatusBar->toolTip(), "");
}

TEST_F(MainWindowTest, FieldsTellWhatTheyHoldAndPathFieldsCompleteFromTheFileSystem) {
  auto window = StartedQtWindow();
  for (const form::TFieldHelp& help : form::kFieldHelp) {
    // An unchecked cast: it holds as long as each row of kFieldHelp names a line edit.
    auto* edit = static_cast<QLineEdit*>(window->Widget(help.Control));
    EXPECT_EQ(edit->toolTip().toStdString(), Utf8(help.Tip)) << form::Name(help.Control);
    // A field without a folder button has no action, and first() must not be called on an empty
    // list.
    if (help.ButtonTip.empty()) continue;
    EXPECT_EQ(edit->actions().first()->toolTip().toStdString(), Utf8(help.ButtonTip));
  }

  // Typed paths complete from the file system: folders, and files in the log field.
  for (const form::TFieldHelp& help : form::kFieldHelp) {
    if (!form::IsKind(help.Control, form::TKind::PathEdit)) continue;
    QCompleter* completer = static_cast<QLineEdit*>(window->Widget(help.Control))->completer();
    ASSERT_NE(completer, nullptr) << form::Name(help.Control);
    const auto* model = qobject_cast<const QFileSystemModel*>(completer->model());
    ASSERT_NE(model, nullptr);
    // The log field has to offer files as well; in a folder field they would only be noise.
    EXPECT_EQ(model->filter().testFlag(QDir::Files), help.HoldsAFile) << form::Name(help.Control);
    EXPECT_TRUE(model->filter().testFlag(QDir::Dirs));
  }
}

TEST_F(MainWindowTest, AFolderDroppedOntoAPathFieldFillsIt) {
  auto window = StartedQtWindow();
  const QString folder = QString::fromStdU16String(MakeSourceTree());
  QMimeData data;
  // The URL ends in a slash, while the text expected below does not: the field has to turn the URL
  // into a plain path and drop the slash.
  data.setUrls({QUrl::fromLocalFile(folder + "/")});
  const QPoint at = window->BEdtDestinationPath->rect().center();
  // Qt delivers a drop only to a widget that accepted the drag on entering, so acceptance is
  // checked first. Both events are sent by hand here, as no real drag takes place.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->BEdtDestinationPath, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->BEdtDestinationPath, &drop);
  EXPECT_EQ(window->BEdtDestinationPath->text(), folder) << "the path, not its URL";
  // The logic must know the path too, as if the user had typed it.
  EXPECT_EQ(window->Frm().Text(TControl::BEdtDestinationPath), folder.toStdU16String());

  // Text is no path: the field is left alone.
  QMimeData text;
  text.setText("hello");
  QDropEvent textDrop(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->BEdtDestinationPath, &textDrop);
  EXPECT_EQ(window->BEdtDestinationPath->text(), folder);
}

TEST_F(MainWindowTest, LeavingTheLogFieldCreatesItsFolderAndTextSetByTheProgramNothing) {
  auto window = StartedQtWindow();
  // setText() emits no textEdited signal, as typing does. This is how a program's change to a
  // field is told from the user's.
  window->BEdtLogFile->setText(QPath("never/run.log"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QDir(QPath("never")).exists());

  window->BEdtLogFile->clear();
  // Typed key by key, so that the field counts as edited when it is left.
  QTest::keyClicks(window->BEdtLogFile, QPath("logs/run.log"));
  Leave(window->BEdtLogFile);
  EXPECT_TRUE(QDir(QPath("logs")).exists());
}

TEST_F(MainWindowTest, LeavingTheMaximumAgeFieldShowsTheConversionError) {
  auto window = StartedQtWindow();
  // Selects and deletes as a user would, so that the logic receives the empty text as an edit.
  window->EdtMaxAge->selectAll();
  QTest::keyClick(window->EdtMaxAge, Qt::Key_Backspace);
  Leave(window->EdtMaxAge);
  ASSERT_EQ(presenter.Texts(), std::vector<std::u16string>{u"'' is not a valid integer value."});
  EXPECT_EQ(presenter.Messages.front().Kind, ui::TMessageKind::Error);

  // Opening a menu is not leaving the field.
  Leave(window->EdtMaxAge, Qt::PopupFocusReason);
  // Still the one message from before, although the field is empty and would fail its check again.
  EXPECT_EQ(presenter.Messages.size(), 1u);

  QTest::keyClicks(window->EdtMaxAge, "1");
  Leave(window->EdtMaxAge);
  // The expected date is fixed, so the test needs a fixed today as well; with the real date, an
  // age of 1 day would give a different start each day.
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 14)) << "the pickers follow at once";
}

TEST_F(MainWindowTest, MaximumAgeFieldTakesOnlyDigitsFromTheKeyboard) {
  auto window = StartedQtWindow();
  window->EdtMaxAge->clear();
  window->EdtMaxAge->setFocus();
  // The events carry a text but no key code, so the field has to judge by the character. Of 1, -,
  // a and 2 the middle two are dropped, which leaves 12.
  for (const char* key : {"1", "-", "a", "2"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QCoreApplication::sendEvent(window->EdtMaxAge, &press);
  }
  EXPECT_EQ(window->EdtMaxAge->text(), "12");
  EXPECT_EQ(window->Frm().Text(TControl::EdtMaxAge), u"12");
}

TEST_F(MainWindowTest, CheckBoxAndMenuReachTheLogic) {
  auto window = StartedQtWindow();
  window->ShowDateTimeoption1->trigger();
  // isHidden() asks for the panel's own flag. The window is not shown in this test, so isVisible()
  // would be false whatever the panel's state.
  EXPECT_FALSE(window->PnlDateTime->isHidden());
  window->CbxUseDateTime->click();
  EXPECT_TRUE(window->Frm().UseDateTime());
  EXPECT_TRUE(window->DtpStartDate->isEnabled());
  EXPECT_FALSE(window->EdtMaxAge->isEnabled());
  // Called by hand because no loop runs here to refresh the window when idle.
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->ShowDateTimeoption1->isChecked());

  window->ShowDateTimeoption1->trigger();
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->PnlDateTime->isHidden());
  EXPECT_FALSE(window->ShowDateTimeoption1->isChecked());
  EXPECT_TRUE(window->CbxUseDateTime->isChecked()) << "the box keeps its state";
}

TEST_F(MainWindowTest, ClosingTheDropDownCalendarKeepsTheOrder) {
  auto window = StartedQtWindow();
  // Two steps leave the range upside down, 5 March to 1 March. Setting dates in code does not
  // correct it; closing a calendar does.
  window->DtpStartDate->setDate(QDate(2024, 3, 5));
  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  // The calendar sits in a popup window of its own, and hiding that window stands for the user
  // closing it.
  QWidget* popup = window->DtpStartDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  // The picker just used wins: after the start's calendar closes, the end moves up to 5 March.
  EXPECT_EQ(window->DtpEndDate->date(), QDate(2024, 3, 5));

  // The same the other way round: now the end's calendar closes, so the start moves back to 1
  // March.
  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  popup = window->DtpEndDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 1));
}

TEST_F(MainWindowTest, LeavingADatePickerKeepsTheOrder) {
  auto window = StartedQtWindow();
  window->show();
  window->ShowDateTimeoption1->trigger();
  window->CbxUseDateTime->click();  // enables the pickers
  // Qt sends focus events only within an active window; without this the setFocus() calls below
  // would not make a picker lose the focus.
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->DtpStartDate->setDate(QDate(2024, 3, 5));
  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  // The first call gives the picker the focus, the second takes it away again; only that loss
  // triggers the rule.
  window->DtpStartDate->setFocus(Qt::TabFocusReason);
  window->DtpStartTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpEndDate->date(), QDate(2024, 3, 5));

  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  window->DtpEndDate->setFocus(Qt::TabFocusReason);
  window->DtpEndTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  // Leaving the end picker moves the start, so here too the date left last is the one that stays.
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 1));
}

// Tab leaves a picker, as it leaves any other field; the arrow keys move
// between its parts, each selected whole so that typing replaces it.
struct PickerKeyCase {
  const char* Rule;
  // A function and not a widget, because the table exists before the window does; each test looks
  // the widget up in its own window.
  QWidget* (*From)(TMainWindow&);
  // Counts from 0, so the three parts of a date or a time are 0, 1 and 2.
  int FromPart;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  QWidget* (*FocusAfter)(TMainWindow&);
  int PartAfter;  // -1: not looked at
};

// These four functions serve as the table's From and FocusAfter entries.
QWidget* StartDate(TMainWindow& window) { return window.DtpStartDate; }
QWidget* StartTime(TMainWindow& window) { return window.DtpStartTime; }
QWidget* EndTime(TMainWindow& window) { return window.DtpEndTime; }
QWidget* SourcePath(TMainWindow& window) { return window.BEdtSourcePath; }

void PrintTo(const PickerKeyCase& row, std::ostream* out) { *out << row.Rule; }

// Runs once for each row of kPickerKeyCases, each with a new window, so no focus or selection
// carries over from row to row.
class PickerKeyTest : public QtUiTest, public testing::WithParamInterface<PickerKeyCase> {};

TEST_P(PickerKeyTest, TabLeavesArrowsMoveBetweenParts) {
  const PickerKeyCase& row = GetParam();
  auto window = StartedQtWindow();
  window->show();
  // A hidden or disabled picker cannot take the focus, so the panel is shown and the date option
  // switched on first.
  window->Frm().SetDateTimePanelVisible(true);
  window->Frm().SetUseDateTime(true);  // enables the pickers
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // From has to name a picker, since the cast is not checked. The source field therefore appears
  // in the table only as a place where the focus ends.
  auto* from = static_cast<QDateTimeEdit*>(row.From(*window));
  from->setFocus(Qt::TabFocusReason);
  // Set after the focus, because a date or time edit selects a part of its own when Tab brings the
  // focus in.
  from->setCurrentSectionIndex(row.FromPart);

  // Sent to whatever has the focus, which may be a widget inside the picker.
  QTest::keyClick(QApplication::focusWidget(), row.Key, row.Modifiers);
  QCoreApplication::processEvents();

  QWidget* expected = row.FocusAfter(*window);
  EXPECT_TRUE(expected->hasFocus()) << row.Rule << ": focus is on "
                                    << QApplication::focusWidget()->metaObject()->className();
  if (row.PartAfter >= 0) {
    // Valid only where the focus ends on a picker; rows that end on another field must have -1 for
    // the part.
    auto* picker = static_cast<QDateTimeEdit*>(expected);
    EXPECT_EQ(picker->currentSectionIndex(), row.PartAfter) << row.Rule;
    // The picker draws its text in an inner line edit, and the selection there must be exactly the
    // current part: typing then replaces the whole part.
    EXPECT_EQ(picker->findChild<QLineEdit*>()->selectedText(),
              picker->sectionText(picker->sectionAt(row.PartAfter)))
        << row.Rule << ": the part is selected whole";
  }
}

// Tab must leave from any part, so the rows start from the first, the middle and the last. The
// arrows must stop at the edges: Left on part 0 stays on 0, and Right on part 2 stays on 2,
// without going on to the next picker.
const PickerKeyCase kPickerKeyCases[] = {
    {"Tab leaves the start date from its first part", StartDate, 0, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Tab leaves the start date from its middle part", StartDate, 1, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Shift+Tab goes back from the first part", StartTime, 0, Qt::Key_Tab, Qt::ShiftModifier, StartDate, -1},
    {"Backtab goes back from the last part", StartTime, 2, Qt::Key_Backtab, Qt::NoModifier, StartDate, -1},
    {"Tab leaves the last picker for the first field", EndTime, 2, Qt::Key_Tab, Qt::NoModifier, SourcePath,
     -1},
    {"Right moves to the next part", StartTime, 0, Qt::Key_Right, Qt::NoModifier, StartTime, 1},
    {"Left moves to the part before", StartTime, 2, Qt::Key_Left, Qt::NoModifier, StartTime, 1},
    {"Left stays on the first part", StartDate, 0, Qt::Key_Left, Qt::NoModifier, StartDate, 0},
    {"Right stays on the last part", StartDate, 2, Qt::Key_Right, Qt::NoModifier, StartDate, 2},
};

// The rules hold blanks and plus signs, which test names may not, so the tests are numbered and
// PrintTo() shows the rule.
INSTANTIATE_TEST_SUITE_P(Table, PickerKeyTest, testing::ValuesIn(kPickerKeyCases));

class RunWidgetsTest : public QtUiTest {
 protected:
  // Gives a started window with source, destination and age filled in. It does not refresh the
  // controls, so a test that looks at Start calls UpdateControls() or runs the loop first.
  std::unique_ptr<TMainWindow> WindowFor(const QString& source, const QString& maxAge) {
    auto window = StartedQtWindow();
    // Typed, as the user fills them in.
    for (const auto& [edit, text] :
         {std::pair{window->BEdtSourcePath, source}, std::pair{window->BEdtDestinationPath, QPath("dst")},
          std::pair{window->EdtMaxAge, maxAge}}) {
      // Typing adds to what is there, so a value that the window came up with has to go first.
      edit->clear();
      QTest::keyClicks(edit, text);
    }
    return window;
  }
};

TEST_F(RunWidgetsTest, StartStopCaptionBarAndStatusFollowTheRun) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "50000");
  window->Frm().ShowStatus(u"left over");
  EXPECT_EQ(window->StatusBar->currentMessage(), "left over");
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->BtnStart->isEnabled());
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);

  window->BtnStart->click();
  // Caption and bar are brought up to date by the refresh, so it is run before they are read.
  window->Frm().UpdateControls();
  ASSERT_NE(window->Frm().CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text(), "S&top");
  // A Qt progress bar whose minimum and maximum are both 0 shows a moving busy bar instead of a
  // percentage.
  EXPECT_EQ(window->ProgressBar1->maximum(), 0) << "marquee while running";

  window->BtnStart->click();
  // Checked right after the click, with no event loop in between: the stop has to be complete when
  // the handler returns.
  EXPECT_EQ(window->Frm().CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text().toStdString(), Utf8(form::Design(TControl::BtnStart).Text));
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_TRUE(window->StatusBar->currentMessage().startsWith("Stopped: ")) << "how the run ended";
  EXPECT_EQ(presenter.Debug, std::vector<std::u16string>{u"Done"});
}

TEST_F(RunWidgetsTest, EnterInAFieldStartsF1ShowsHelpAltUTicksTheBox) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "50000");
  window->show();
  // Shortcuts and mnemonics reach only an active window.
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Frm().SetDateTimePanelVisible(true);
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->BtnStart->isDefault());
  EXPECT_EQ(window->Action(TControl::HelpAbout1)->shortcut(), QKeySequence(Qt::Key_F1));

  window->EdtMaxAge->setFocus();
  QTest::keyClick(window->EdtMaxAge, Qt::Key_F1);
  EXPECT_EQ(presenter.HelpShown, 1);
  QTest::keyClick(window->EdtMaxAge, Qt::Key_U, Qt::AltModifier);
  // A mnemonic animates the press: the click comes a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->CbxUseDateTime->isChecked(); }, 1000));
  // While the box is ticked the age field is disabled and could not take the Enter that follows.
  window->CbxUseDateTime->click();  // off again: the fields count

  QTest::keyClick(window->EdtMaxAge, Qt::Key_Return);
  ASSERT_NE(window->Frm().CopyThread, nullptr) << "Enter started the run";
  // The same key again, to show that Enter starts a run but does not act as the Stop button.
  QTest::keyClick(window->EdtMaxAge, Qt::Key_Return);
  EXPECT_NE(window->Frm().CopyThread, nullptr) << "Enter stopped the run";
  window->BtnStart->click();
  EXPECT_EQ(window->Frm().CopyThread, nullptr);
}

TEST_F(RunWidgetsTest, TheEventLoopRefreshesWhenIdle) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "10");
  // Stale text that nothing in this test clears by hand; if it is gone afterwards, the idle
  // refresh has run.
  window->Frm().ShowStatus(u"left over");
  QEventLoop loop;
  // Set before exec(), which would otherwise never return. The 50 ms leave the loop time to become
  // idle.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
  EXPECT_TRUE(window->BtnStart->isEnabled());
}

// An idle window must neither use the processor nor touch a file: after a
// run, the still bar stops redrawing itself, the loop sleeps, and the
// refresh that reads the source folder waits for the user's next input.
TEST_F(RunWidgetsTest, AfterARunTheIdleWindowSleepsUntilInput) {
  // Runs the event loop for the given time and returns how often it went to sleep. Each wake-up
  // that is followed by more waiting adds one, so a quiet window gives a small count and an
  // animation a large one.
  const auto runLoop = [](int milliseconds) {
    int waits = 0;
    QEventLoop loop;
    const QMetaObject::Connection counter = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++waits; });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    // The lambda refers to the local counter, so the connection must not outlive this call.
    QObject::disconnect(counter);
    return waits;
  };
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "50000");
  window->Frm().StartBackup();
  window->Frm().UpdateControls();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  runLoop(100);  // the busy bar animates
  ASSERT_NE(window->Frm().CopyThread, nullptr);
  // The click handler is called directly and, as a run is under way, stops it.
  window->Frm().BtnStartClick();
  // Has to come before the folder is removed: the refresh still due after the run would otherwise
  // see the loss and disable Start.
  runLoop(100);  // the end-of-run refresh
  EXPECT_EQ(window->BtnStart->text().toStdString(), Utf8(form::Design(TControl::BtnStart).Text));
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);

  // Takes the source away without telling the window, so that the state of Start shows whether
  // anyone has looked at the disk since.
  ASSERT_TRUE(QDir(window->BEdtSourcePath->text()).removeRecursively());
  // Half a second without input. The timer that ends it wakes the loop too, so a few waits are
  // allowed.
  const int waits = runLoop(500);
  // A busy bar redraws some 30 times in that time, each time waking the loop.
  EXPECT_LE(waits, 5) << "the loop woke for nothing";
  EXPECT_TRUE(window->BtnStart->isEnabled()) << "the idle loop looked at the source folder";

  // End only moves the cursor and changes no text, so the key press alone has to bring the refresh
  // back.
  QTest::keyClick(window->EdtMaxAge, Qt::Key_End);
  runLoop(50);
  // The refresh now finds the source folder gone, which proves that the folder is read again.
  EXPECT_FALSE(window->BtnStart->isEnabled()) << "input brings the refresh back";
}

TEST_F(RunWidgetsTest, ClosingTheWindowStoresTheSettings) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "7");
  window->show();
  // close() returns true only if the window accepted it, so the logic did not refuse.
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->Frm().Closed());
  // The typed 7 has to get from the field through the logic into the stored settings, with no
  // other step than the close.
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 7);
}

}  // namespace
