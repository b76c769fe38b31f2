#include "ui/qt/MainWindow.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/qt/WindowFont.h"

namespace ui::qt {
namespace {

// The least room between a caption and the control beside it; with less the
// two read as one ("Maximum AgeLog File").
constexpr int kCaptionGap = 4;

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

QRect ToQRect(const form::TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width, rect.Height); }

QSize ClientSizeForFrameSize(QSize frameSize, const QMargins& frame) {
  return frameSize.shrunkBy(frame).expandedTo(QSize(0, 0));
}

// A two-digit year in the locale's short form would make the picker read
// typed years as 19xx; the picker always shows four digits.
QString ShortDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

QDateEdit* MakeDatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(ShortDateFormat());
  return picker;
}

QTimeEdit* MakeTimePicker(QWidget* parent) {
  auto* picker = new QTimeEdit(parent);
  picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  return picker;
}

// Completes a typed path from the file system: folders, and files too for a
// field that holds one. The model lists the file system's root once, in the
// background, and a folder below it only when the typing reaches it; set
// only at the first keystroke, the root came too late for the completion of
// that keystroke and the ones after it.
QCompleter* PathCompleter(bool files, QLineEdit* edit) {
  auto* model = new QFileSystemModel(edit);
  QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives;
  if (files) filter |= QDir::Files;
  model->setFilter(filter);
  model->setRootPath(QString());
  return new QCompleter(model, edit);
}

// The first local file or folder of a drag, in the platform's spelling;
// empty when it holds none.
QString DroppedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl first = data->urls().constFirst();
  if (!first.isLocalFile()) return {};
  QString path = QDir::toNativeSeparators(first.toLocalFile());
  // A folder's URL may end in a separator that its path does not need.
  if (path.size() > 1 && path.endsWith(QDir::separator())) path.chop(1);
  return path;
}

// What the window system reports of the user: input, and switching between
// applications. Paint events count as the window system's too, but each frame
// of an animation is one.
bool IsUserActivity(const QEvent& event) {
  switch (event.type()) {
    case QEvent::WindowActivate:
    case QEvent::ApplicationStateChange: return true;
    default: return event.isInputEvent();
  }
}

// Sees every event of the application and reports the user's activity.
class TInputWatch final : public QObject {
 public:
  TInputWatch(QObject* parent, std::function<void()> seen) : QObject(parent), seen_(std::move(seen)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->spontaneous() && IsUserActivity(*event)) seen_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> seen_;
};

bool IsLeavingTheControl(const QFocusEvent& event) {
  // Opening a menu or a drop-down, or switching to another application,
  // does not leave the control.
  switch (event.reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason: return false;
    default: return true;
  }
}

platform::TDateTime FromQDate(QDate date) {
  return platform::EncodeDate(date.year(), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()));
}

QDate ToQDate(platform::TDateTime value) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  platform::DecodeDate(value, year, month, day);
  return QDate(year, static_cast<int>(month), static_cast<int>(day));
}

platform::TDateTime FromQTime(QTime time) {
  return platform::EncodeTime(static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                              static_cast<unsigned>(time.second()), static_cast<unsigned>(time.msec()));
}

QTime ToQTime(platform::TDateTime value) {
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
  platform::DecodeTime(platform::TimeOf(value), hour, minute, second, millisecond);
  return QTime(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
               static_cast<int>(millisecond));
}

// A style animates a busy bar through an animation object it parents to the
// bar, and some stop it only while drawing a bar that shows progress: a bar
// set back to 0 of 100 would go on redrawing itself for ever. Without its
// animation the style starts a new one when the bar is busy again.
void StopBusyAnimation(QProgressBar& bar) {
  const QList<QAbstractAnimation*> animations =
      bar.findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
  qDeleteAll(animations);
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {
  // The job hands its calls to this thread; each waiting call wakes the
  // event loop through a queued call that runs them.
  platform::SetMainThread();
  platform::SetSynchronizeWaker([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { platform::CheckSynchronize(); }, Qt::QueuedConnection);
  });

  BuildForm();
  BuildMenu();
  statusTimer_ = new QTimer(this);
  statusTimer_->setInterval(kStatusInterval);
  connect(statusTimer_, &QTimer::timeout, this, [this] { input_.StatusTimer(); });
  frm_ = std::make_unique<TFrmMain>(*this);
  input_.Attach(frm_.get());
  ConnectEvents();

  std::vector<std::u16string> arguments;
  for (const QString& argument : QCoreApplication::arguments().mid(1))
    arguments.push_back(argument.toStdU16String());
  frm_->SetArguments(std::move(arguments));

  // The set-up runs from the event loop, once both windows exist and the
  // loop has shown this one.
  QMetaObject::invokeMethod(
      this, [this] { input_.AfterCreate(); }, Qt::QueuedConnection);

  ApplyFrameMargins(QMargins());
}

TMainWindow::~TMainWindow() {
  // The logic stops a run that is still going, serving this window's
  // messages meanwhile: the window must still be whole, and its input goes
  // nowhere.
  input_.Attach(nullptr);
  frm_.reset();
}

void TMainWindow::BuildForm() {
  setWindowTitle(Q(form::kTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  ImageList1 = style()->standardIcon(QStyle::SP_DirIcon);

  ClientArea = new QWidget(this);
  // Sized as designed until the window lays it out, so that the captions
  // are fitted to the room they will have.
  ClientArea->resize(form::kClientSize.Width, form::kClientSize.Height);
  setCentralWidget(ClientArea);
  ClientArea->installEventFilter(this);

  QWidget* previousStop = nullptr;
  for (const form::TControlDesign& design : form::kControls) {
    QWidget* widget =
        MakeControl(design, design.Parent == TControl::None ? ClientArea : Widget(design.Parent));
    widget->setObjectName(
        QString::fromLatin1(design.Name.data(), static_cast<qsizetype>(design.Name.size())));
    widgets_[static_cast<std::size_t>(static_cast<int>(design.Control) - kFirstControl)] = widget;
    if (form::IsTabStop(design.Kind)) {
      if (previousStop != nullptr) QWidget::setTabOrder(previousStop, widget);
      previousStop = widget;
    }
  }
  const auto widget = [this](auto*& field, TControl control) {
    field = static_cast<std::remove_reference_t<decltype(field)>>(Widget(control));
  };
  widget(BEdtSourcePath, TControl::BEdtSourcePath);
  widget(BEdtDestinationPath, TControl::BEdtDestinationPath);
  widget(EdtMaxAge, TControl::EdtMaxAge);
  widget(BEdtLogFile, TControl::BEdtLogFile);
  widget(BtnStart, TControl::BtnStart);
  widget(ProgressBar1, TControl::ProgressBar1);
  widget(StatusBar, TControl::StatusBar);
  widget(PnlDateTime, TControl::PnlDateTime);
  widget(CbxUseDateTime, TControl::CbxUseDateTime);
  widget(DtpStartDate, TControl::DtpStartDate);
  widget(DtpStartTime, TControl::DtpStartTime);
  widget(DtpEndDate, TControl::DtpEndDate);
  widget(DtpEndTime, TControl::DtpEndTime);

  UseFont(DesignFont());
}

QWidget* TMainWindow::MakeControl(const form::TControlDesign& design, QWidget* parent) {
  QWidget* made = nullptr;
  switch (design.Kind) {
    case form::TKind::Label: {
      auto* label = new QLabel(Q(design.Text), parent);
      if (design.RightAligned) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      captions_.push_back({label, ToQRect(design.Place), design.RightAligned});
      return label;  // placed by LayOutCaptions
    }
    case form::TKind::CheckBox: {
      auto* box = new QCheckBox(Q(design.Text), parent);
      captions_.push_back({box, ToQRect(design.Place), false});
      return box;
    }
    case form::TKind::PathEdit:
    case form::TKind::DigitEdit: {
      auto* edit = new QLineEdit(Q(design.Text), parent);
      edit->setPlaceholderText(Q(design.Cue));
      const form::TFieldHelp* help = form::FindHelp(design.Control);
      if (help != nullptr) edit->setToolTip(Q(help->Tip));
      if (design.Kind == form::TKind::PathEdit) {
        QAction* button = edit->addAction(ImageList1, QLineEdit::TrailingPosition);
        if (help != nullptr) {
          button->setToolTip(Q(help->ButtonTip));
          edit->setCompleter(PathCompleter(help->HoldsAFile, edit));
        }
      } else {
        // Only digits can be typed; text set by the program is kept as it is.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      made = edit;
      break;
    }
    case form::TKind::Button: {
      auto* button = new QPushButton(Q(design.Text), parent);
      // Drawn as the default button; it takes Enter itself when it has the focus.
      button->setDefault(design.Control == form::kDefaultButton);
      made = button;
      break;
    }
    case form::TKind::DatePicker: made = MakeDatePicker(parent); break;
    case form::TKind::TimePicker: made = MakeTimePicker(parent); break;
    case form::TKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      made = bar;
      break;
    }
    case form::TKind::StatusBar: made = new QStatusBar(parent); break;
    case form::TKind::Panel: {
      auto* panel = new QFrame(parent);
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      made = panel;
      break;
    }
  }
  made->setGeometry(ToQRect(design.Place));
  return made;
}

void TMainWindow::LayOutCaptions() {
  // Captions size themselves to their text, as the design's did; one that
  // is right-aligned to the control beside it grows to the left.
  for (const TCaption& caption : captions_) {
    QRect place = caption.Design;
    const int needed = std::max(place.width(), caption.Widget->sizeHint().width());
    if (caption.GrowsLeft) place.setLeft(place.right() + 1 - needed);
    place.setWidth(needed);
    caption.Widget->setGeometry(place);
  }
}

bool TMainWindow::CaptionsFit() const {
  const auto fitsBesideItsSiblings = [](const QWidget& widget, int textWidth) {
    const QWidget& parent = *widget.parentWidget();
    if (textWidth > widget.width() || widget.fontMetrics().height() > widget.height()) return false;
    if (!parent.contentsRect().contains(widget.geometry())) return false;
    const QRect reach = widget.geometry().marginsAdded(QMargins(kCaptionGap, 0, kCaptionGap, 0));
    for (const QObject* child : parent.children()) {
      const auto* sibling = qobject_cast<const QWidget*>(child);
      if (sibling != nullptr && sibling != &widget && !sibling->isWindow() &&
          reach.intersects(sibling->geometry()))
        return false;
    }
    return true;
  };
  for (const TCaption& caption : captions_) {
    const auto* label = qobject_cast<const QLabel*>(caption.Widget);
    const int textWidth = label != nullptr ? label->fontMetrics().horizontalAdvance(label->text())
                                           : caption.Widget->sizeHint().width();
    if (!fitsBesideItsSiblings(*caption.Widget, textWidth)) return false;
  }
  return true;
}

void TMainWindow::UseFont(const QFont& font) {
  ApplyFittingFont(*this, font, [this] {
    LayOutCaptions();
    return CaptionsFit();
  });
}

void TMainWindow::ApplyFrameMargins(const QMargins& frame) {
  frameMargins_ = frame;
  // A window larger than the new limit shrinks to it.
  setMaximumSize(ClientSizeForFrameSize(QSize(form::kLargestSize.Width, form::kLargestSize.Height), frame));
}

bool TMainWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize: {
      // A window manager adds its frame after the window is shown, and may
      // change it later; the frame is known only as the difference of the
      // two geometries.
      const QRect outer = frameGeometry();
      const QRect inner = geometry();
      const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
      if (frame != frameMargins_ && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
          frame.bottom() >= 0)
        ApplyFrameMargins(frame);
      break;
    }
    default: break;
  }
  return QMainWindow::event(event);
}

void TMainWindow::BuildMenu() {
  MainMenu1 = menuBar();
  for (const form::TMenu& menu : form::kMenuBar) {
    if (menu.Items.empty()) {
      // The design's separator between two menus: a grey "-".
      MainMenu1->addAction(Q(menu.Caption))->setEnabled(false);
      continue;
    }
    QMenu* popup = MainMenu1->addMenu(Q(menu.Caption));
    for (const form::TMenuItem& item : menu.Items) {
      QAction* action = popup->addAction(Q(item.Caption));
      action->setCheckable(item.Checkable);
      if (!item.Shortcut.empty()) action->setShortcut(QKeySequence(Q(item.Shortcut)));
      action->setObjectName(QString::fromLatin1(item.Name.data(), static_cast<qsizetype>(item.Name.size())));
      actions_.emplace_back(item.Control, action);
    }
  }
  ShowDateTimeoption1 = Action(TControl::ShowDateTimeoption1);

  resize(form::kClientSize.Width, form::kClientSize.Height + MainMenu1->sizeHint().height());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

QAction* TMainWindow::Action(TControl item) const {
  for (const auto& [control, action] : actions_)
    if (control == item) return action;
  return nullptr;
}

void TMainWindow::ConnectEvents() {
  for (const form::TControlDesign& design : form::kControls) {
    const TControl control = design.Control;
    QWidget* widget = Widget(control);
    switch (design.Kind) {
      case form::TKind::PathEdit:
        connect(static_cast<QLineEdit*>(widget)->actions().first(), &QAction::triggered, this,
                [this, control] { input_.FolderButton(control); });
        // A completion chosen from the list is set, not typed, into the edit.
        if (QCompleter* completer = static_cast<QLineEdit*>(widget)->completer()) {
          const auto chosen = [this, control, widget] {
            input_.TextEdited(control, static_cast<QLineEdit*>(widget)->text().toStdU16String());
          };
          connect(completer, qOverload<const QString&>(&QCompleter::activated), this, chosen);
          connect(completer, qOverload<const QString&>(&QCompleter::highlighted), this, chosen);
        }
        [[fallthrough]];
      case form::TKind::DigitEdit:
        // What the user types; text the program sets comes from the logic.
        connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
                [this, control](const QString& text) { input_.TextEdited(control, text.toStdU16String()); });
        break;
      case form::TKind::DatePicker: {
        auto* picker = static_cast<QDateEdit*>(widget);
        connect(picker, &QDateEdit::dateChanged, this,
                [this, control](QDate date) { input_.PickerEdited(control, FromQDate(date)); });
        // The drop-down calendar closing is seen as its window hiding.
        QWidget* popup = picker->calendarWidget()->window();
        popup->installEventFilter(this);
        popups_.emplace_back(popup, control);
        break;
      }
      case form::TKind::TimePicker:
        connect(static_cast<QTimeEdit*>(widget), &QTimeEdit::timeChanged, this,
                [this, control](QTime time) { input_.PickerEdited(control, FromQTime(time)); });
        break;
      case form::TKind::Button:
        connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                [this, control] { input_.Clicked(control); });
        break;
      case form::TKind::CheckBox:
        connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this,
                [this, control](bool checked) { input_.Clicked(control, checked); });
        break;
      default: break;
    }
    if (form::IsTabStop(design.Kind)) widget->installEventFilter(this);
  }
  for (const auto& [item, action] : actions_)
    connect(action, &QAction::triggered, this, [this, item = item] { input_.Clicked(item); });
  // Its text is shortened anew to each width it takes.
  StatusBar->installEventFilter(this);

  // A refresh on every wait of the loop would also run for each frame of an
  // animation or each blink of the caret, and read the source folder each
  // time, so the logic runs it on a wait only when it is due.
  connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { input_.Idle(); });
  QCoreApplication::instance()->installEventFilter(new TInputWatch(this, [this] { input_.Input(); }));
}

TControl TMainWindow::ControlOf(const QObject* widget) const {
  for (const form::TControlDesign& design : form::kControls)
    if (Widget(design.Control) == widget) return design.Control;
  return TControl::None;
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && PickerKey(watched, *static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::KeyPress && EnterKey(watched, *static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::KeyPress && DropDownKey(watched, *static_cast<QKeyEvent*>(event))) return true;
  if (PathDrop(watched, *event)) return true;
  if (event->type() == QEvent::FocusOut && IsLeavingTheControl(*static_cast<QFocusEvent*>(event))) {
    // Reported once the focus has moved.
    const TControl left = ControlOf(watched);
    if (left != TControl::None)
      QMetaObject::invokeMethod(
          this, [this, left] { input_.Left(left); }, Qt::QueuedConnection);
  } else if (event->type() == QEvent::Hide) {
    // The drop-down calendar closing; the picked date is reported by then.
    for (const auto& [popup, picker] : popups_) {
      if (popup == watched)
        QMetaObject::invokeMethod(
            this, [this, picker = picker] { input_.ClosedUp(picker); }, Qt::QueuedConnection);
    }
  } else if (event->type() == QEvent::Resize && watched == ClientArea) {
    LayOutAnchoredControls();
  } else if (event->type() == QEvent::Resize && watched == StatusBar) {
    ShowStatusText();
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TMainWindow::PickerKey(QObject* watched, const QKeyEvent& key) {
  auto* picker = qobject_cast<QDateTimeEdit*>(watched);
  if (picker == nullptr ||
      (picker != DtpStartDate && picker != DtpStartTime && picker != DtpEndDate && picker != DtpEndTime))
    return false;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Qt's pickers would walk their parts on Tab and leave only from the
      // last one.
      focusNextPrevChild(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (key.modifiers() & Qt::ShiftModifier) return false;
      const int part = picker->currentSectionIndex() + (key.key() == Qt::Key_Right ? 1 : -1);
      if (part >= 0 && part < picker->sectionCount()) {
        picker->setCurrentSectionIndex(part);
        picker->setSelectedSection(picker->sectionAt(part));
      } else {
        picker->setSelectedSection(picker->currentSection());
      }
      return true;
    }
    default: return false;
  }
}

bool TMainWindow::PathDrop(QObject* watched, QEvent& event) {
  const TControl field = ControlOf(watched);
  if (!form::IsKind(field, form::TKind::PathEdit)) return false;
  switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // A file manager's files; a line edit would take their URLs as text.
      auto& drag = static_cast<QDragMoveEvent&>(event);
      if (!DroppedPath(drag.mimeData()).isEmpty())
        drag.acceptProposedAction();
      else
        drag.ignore();
      return true;
    }
    case QEvent::Drop: {
      auto& drop = static_cast<QDropEvent&>(event);
      const QString path = DroppedPath(drop.mimeData());
      if (path.isEmpty()) return true;
      drop.acceptProposedAction();
      input_.Dropped(field, path.toStdU16String());
      return true;
    }
    default: return false;
  }
}

bool TMainWindow::EnterKey(QObject* watched, const QKeyEvent& key) {
  if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) ||
      (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  // A button takes its own Enter; a main window, unlike a dialog, gives
  // the fields' Enter to no default button by itself.
  if (qobject_cast<QPushButton*>(watched) != nullptr || ControlOf(watched) == TControl::None) return false;
  input_.Enter();
  return true;
}

bool TMainWindow::DropDownKey(QObject* watched, const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  TKey pressed = TKey::F4;
  if (key.key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
    pressed = TKey::F4;
  else if (key.key() == Qt::Key_Down && modifiers == Qt::AltModifier)
    pressed = TKey::AltDown;
  else
    return false;
  const TControl control = ControlOf(watched);
  return control != TControl::None && input_.KeyPressed(control, pressed);
}

void TMainWindow::LayOutAnchoredControls() {
  const int width = ClientArea->width();
  const int height = ClientArea->height();
  for (const form::TControlDesign& design : form::kControls) {
    if (design.Anchors == form::kTopLeft) continue;
    Widget(design.Control)->setGeometry(ToQRect(form::PlaceIn(design, width, height, [](int pixels) {
      return pixels;
    })));
  }
}

QWidget* TMainWindow::Widget(TControl control) const {
  const int index = static_cast<int>(control) - kFirstControl;
  return index >= 0 && index < kControlCount ? widgets_[static_cast<std::size_t>(index)] : nullptr;
}

void TMainWindow::SetText(TControl control, const std::u16string& text) {
  const QString shown = QString::fromStdU16String(text);
  if (control == TControl::BtnStart)
    BtnStart->setText(shown);
  else if (auto* edit = qobject_cast<QLineEdit*>(Widget(control)))
    edit->setText(shown);
}

void TMainWindow::SetEnabled(TControl control, bool enabled) {
  if (QWidget* widget = Widget(control))
    widget->setEnabled(enabled);
  else if (QAction* item = Action(control))
    item->setEnabled(enabled);
}

void TMainWindow::SetChecked(TControl control, bool checked) {
  if (control == TControl::CbxUseDateTime) {
    CbxUseDateTime->setChecked(checked);
  } else if (QAction* item = Action(control)) {
    // Every ticked menu item, a stored tick shown as the window opens.
    item->setChecked(checked);
  }
}

void TMainWindow::SetPickerValue(TControl control, platform::TDateTime value) {
  QWidget* widget = Widget(control);
  const QSignalBlocker notReportedAsAnEdit(widget);
  if (auto* time = qobject_cast<QTimeEdit*>(widget))
    time->setTime(ToQTime(value));
  else if (auto* date = qobject_cast<QDateEdit*>(widget))
    date->setDate(ToQDate(value));
}

TDateRange TMainWindow::PickerDates() const {
  return {FromQDate(DtpStartDate->minimumDate()), FromQDate(DtpStartDate->maximumDate())};
}

void TMainWindow::SetDateTimePanelVisible(bool visible) { PnlDateTime->setVisible(visible); }

void TMainWindow::SetFocus(TControl control) {
  if (QWidget* widget = Widget(control)) widget->setFocus();
}

void TMainWindow::SetCaption(const std::u16string& caption) {
  setWindowTitle(QString::fromStdU16String(caption));
}

void TMainWindow::SetStatusText(const std::u16string& text) {
  statusText_ = QString::fromStdU16String(text);
  ShowStatusText();
}

void TMainWindow::ShowStatusText() {
  if (statusText_.isEmpty()) {
    StatusBar->clearMessage();
    StatusBar->setToolTip(QString());
    return;
  }
  // Where the status bar draws its message: from 6 pixels in to 12 before
  // its end, or to its size grip, which may not have its place yet.
  int right = StatusBar->width() - 12;
  if (const auto* grip = StatusBar->findChild<QSizeGrip*>(); grip != nullptr && grip->isVisible())
    right = std::min(right, StatusBar->width() - grip->sizeHint().width());
  const int room = std::max(right - 6, 0);
  const QString shown = StatusBar->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, room);
  StatusBar->showMessage(shown);
  StatusBar->setToolTip(statusText_);
}

void TMainWindow::SetBusy(bool busy) {
  if (busy) {
    ProgressBar1->setRange(0, 0);
  } else {
    ProgressBar1->setRange(0, 100);
    StopBusyAnimation(*ProgressBar1);
    ProgressBar1->setValue(0);
  }
}

void TMainWindow::SetStatusTimer(bool on) {
  if (on) {
    statusTimer_->start();
  } else {
    statusTimer_->stop();
  }
}

void TMainWindow::Close() { close(); }

void TMainWindow::WidenToLargest() { resize(maximumWidth(), height()); }

void TMainWindow::ServePendingMessages() {
  QCoreApplication::processEvents();
  platform::CheckSynchronize();
}

void TMainWindow::Sleep(int milliseconds) {
  // Only the worker's calls: the window's own messages wait for the caller,
  // which serves them between its waits.
  platform::ServeCallsFor(milliseconds);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (input_.CloseQuery())
    event->accept();
  else
    event->ignore();
}

}  // namespace ui::qt
