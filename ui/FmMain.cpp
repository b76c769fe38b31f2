#include "ui/FmMain.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimeEdit>

#include <algorithm>

#include "engine/TCopyFiles.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"

TFrmMain* FrmMain = nullptr;

namespace {

constexpr int ClientWidth = 594;
constexpr int ClientHeight = 256;
constexpr int MaxWindowWidth = 610;
constexpr int MaxWindowHeight = 315;

// Labels size themselves to their caption, as the design's did, so that a
// font wider than the design's never cuts a caption short. A label that is
// right-aligned to the control beside it grows to the left.
enum class Growth { Right, Left };

QLabel* MakeLabel(const QString& caption, QWidget* parent, int left, int top, int width, int height,
                  Growth growth = Growth::Right) {
  auto* label = new QLabel(caption, parent);
  const int needed = std::max(width, label->sizeHint().width());
  if (growth == Growth::Left) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    left = std::max(2, left + width - needed);
  }
  label->setGeometry(left, top, needed, height);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top, int width, int height) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(left, top, width, height);
  return edit;
}

// A two-digit year in the locale's short form would make the picker read
// typed years as 19xx; the picker always shows four digits.
QString ShortDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

QDateEdit* MakeDatePicker(QWidget* parent, int left, int top) {
  auto* picker = new QDateEdit(parent);
  picker->setGeometry(left, top, 95, 21);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(ShortDateFormat());
  return picker;
}

QTimeEdit* MakeTimePicker(QWidget* parent, int left, int top) {
  auto* picker = new QTimeEdit(parent);
  picker->setGeometry(left, top, 95, 21);
  picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  return picker;
}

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

}  // namespace

void ServePendingMessages() {
  QCoreApplication::processEvents();
  platform::CheckSynchronize();
}

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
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
  ConnectEvents();

  for (const QString& argument : QCoreApplication::arguments().mid(1))
    arguments_.push_back(argument.toStdU16String());

  // The set-up runs from the event loop, once both windows exist and the
  // loop has shown this one.
  QMetaObject::invokeMethod(
      this, [this] { RunDeferredSetUp(); }, Qt::QueuedConnection);

  setMaximumSize(MaxWindowWidth, MaxWindowHeight);
  PnlDateTime->setVisible(false);
  CbxUseDateTime->setChecked(false);
}

TFrmMain::~TFrmMain() {
  // The job's end-of-run call points back at this window, so a window that
  // goes away mid-run (never through a close request) stops the run first.
  if (CopyThread != nullptr) {
    CopyThread->CancelRequested = true;
    WaitForRunEnd();
  }
}

void TFrmMain::BuildForm() {
  setWindowTitle(QStringLiteral("Tarnivox Backup"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  ImageList1 = style()->standardIcon(QStyle::SP_DirIcon);

  ClientArea = new QWidget(this);
  setCentralWidget(ClientArea);
  ClientArea->installEventFilter(this);

  LblSource = MakeLabel(QStringLiteral("Source Folder"), ClientArea, 12, 7, 66, 13);
  BEdtSourcePath = MakeEdit(ClientArea, 12, 23, 381, 21);
  BEdtSourcePath->setPlaceholderText(QStringLiteral("Tarnivox folder"));
  LblDestination = MakeLabel(QStringLiteral("Destination Folder"), ClientArea, 12, 51, 87, 13);
  BEdtDestinationPath = MakeEdit(ClientArea, 12, 67, 381, 21);
  BEdtDestinationPath->setPlaceholderText(QStringLiteral("Destination Folder"));
  LblMaxAge = MakeLabel(QStringLiteral("Maximum Age"), ClientArea, 12, 107, 66, 13);
  EdtMaxAge = MakeEdit(ClientArea, 12, 126, 36, 21);
  // Only digits can be typed; text set by the program is kept as it is.
  EdtMaxAge->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtMaxAge));
  LblDays = MakeLabel(QStringLiteral("Days"), ClientArea, 52, 130, 24, 13);
  LblLogFile = MakeLabel(QStringLiteral("Log File"), ClientArea, 92, 107, 36, 13);
  BEdtLogFile = MakeEdit(ClientArea, 92, 126, 301, 21);
  BEdtLogFile->setPlaceholderText(QStringLiteral("Destination Folder"));
  BEdtLogFile->setText(QStringLiteral("C:\\Logs\\AudioBackup.log"));

  BtnStart = new QPushButton(QStringLiteral("&Start"), ClientArea);
  BtnStart->setGeometry(12, 162, 75, 25);

  ProgressBar1 = new QProgressBar(ClientArea);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 0);
  ProgressBar1->setGeometry(19, 206, 557, 20);

  StatusBar = new QStatusBar(ClientArea);
  StatusBar->setGeometry(0, 236, ClientWidth, 20);

  BuildDateTimePanel();

  QWidget::setTabOrder(BEdtSourcePath, BEdtDestinationPath);
  QWidget::setTabOrder(BEdtDestinationPath, EdtMaxAge);
  QWidget::setTabOrder(EdtMaxAge, BEdtLogFile);
  QWidget::setTabOrder(BEdtLogFile, BtnStart);
  QWidget::setTabOrder(BtnStart, CbxUseDateTime);
  QWidget::setTabOrder(CbxUseDateTime, DtpStartDate);
  QWidget::setTabOrder(DtpStartDate, DtpStartTime);
  QWidget::setTabOrder(DtpStartTime, DtpEndDate);
  QWidget::setTabOrder(DtpEndDate, DtpEndTime);
}

void TFrmMain::BuildDateTimePanel() {
  PnlDateTime = new QFrame(ClientArea);
  PnlDateTime->setGeometry(405, 8, 181, 189);
  PnlDateTime->setFrameStyle(QFrame::Panel | QFrame::Raised);

  LblStartDate = MakeLabel(QStringLiteral("Start Date"), PnlDateTime, 10, 17, 50, 13, Growth::Left);
  LblStartTime = MakeLabel(QStringLiteral("Start Time"), PnlDateTime, 11, 52, 49, 13, Growth::Left);
  LblEndDate = MakeLabel(QStringLiteral("End Date"), PnlDateTime, 16, 87, 44, 13, Growth::Left);
  LblEndTime = MakeLabel(QStringLiteral("End Time"), PnlDateTime, 17, 122, 43, 13, Growth::Left);

  CbxUseDateTime = new QCheckBox(QStringLiteral("Use Date/Time Fields"), PnlDateTime);
  CbxUseDateTime->setGeometry(32, 158, std::max(129, CbxUseDateTime->sizeHint().width()), 17);
  DtpStartDate = MakeDatePicker(PnlDateTime, 64, 13);
  DtpStartTime = MakeTimePicker(PnlDateTime, 64, 47);
  DtpEndDate = MakeDatePicker(PnlDateTime, 64, 82);
  DtpEndTime = MakeTimePicker(PnlDateTime, 64, 117);
}

void TFrmMain::BuildMenu() {
  MainMenu1 = menuBar();
  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  ShowDateTimeoption1 = File1->addAction(QStringLiteral("Show &Date/Time option"));
  ShowDateTimeoption1->setCheckable(true);
  Exit1 = File1->addAction(QStringLiteral("E&xit"));
  N1 = MainMenu1->addAction(QStringLiteral("-"));
  N1->setEnabled(false);
  Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
  HelpAbout1 = Help1->addAction(QStringLiteral("Help / &About"));

  resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

template <typename Handler>
void TFrmMain::Guarded(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    Dialogs::ShowCurrentException();
  }
}

template <typename Handler>
void TFrmMain::Deferred(Handler&& handler) {
  QMetaObject::invokeMethod(
      this, [this, handler] { Guarded(handler); }, Qt::QueuedConnection);
}

void TFrmMain::ConnectEvents() {
  QAction* sourceButton = BEdtSourcePath->addAction(ImageList1, QLineEdit::TrailingPosition);
  QAction* destinationButton = BEdtDestinationPath->addAction(ImageList1, QLineEdit::TrailingPosition);
  BEdtLogFile->addAction(ImageList1, QLineEdit::TrailingPosition);  // shown, bound to nothing
  connect(sourceButton, &QAction::triggered, this,
          [this] { Guarded([this] { BEdtSourcePathRightButtonClick(); }); });
  connect(destinationButton, &QAction::triggered, this,
          [this] { Guarded([this] { BEdtDestinationPathRightButtonClick(); }); });

  connect(BtnStart, &QPushButton::clicked, this, [this] { Guarded([this] { BtnStartClick(); }); });
  connect(CbxUseDateTime, &QCheckBox::clicked, this, [this] { Guarded([this] { CbxUseDateTimeClick(); }); });
  connect(ShowDateTimeoption1, &QAction::triggered, this,
          [this] { Guarded([this] { ShowDateTimeoption1Click(); }); });
  connect(Exit1, &QAction::triggered, this, [this] { Guarded([this] { Exit1Click(); }); });
  connect(HelpAbout1, &QAction::triggered, this, [this] { Guarded([this] { HelpAbout1Click(); }); });

  for (QWidget* field : {static_cast<QWidget*>(EdtMaxAge), static_cast<QWidget*>(BEdtLogFile),
                         static_cast<QWidget*>(DtpStartDate), static_cast<QWidget*>(DtpEndDate)})
    field->installEventFilter(this);
  startDatePopup_ = DtpStartDate->calendarWidget()->window();
  endDatePopup_ = DtpEndDate->calendarWidget()->window();
  startDatePopup_->installEventFilter(this);
  endDatePopup_->installEventFilter(this);

  connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { ApplicationEventsIdle(); });
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && IsLeavingTheControl(*static_cast<QFocusEvent*>(event))) {
    if (watched == EdtMaxAge) Deferred([this] { EdtMaxAgeExit(); });
    if (watched == BEdtLogFile) Deferred([this] { BEdtLogFileExit(); });
    if (watched == DtpStartDate) Deferred([this] { DtpStartDateExit(); });
    if (watched == DtpEndDate) Deferred([this] { DtpEndDateExit(); });
  } else if (event->type() == QEvent::Hide) {
    // The drop-down calendar closing; the picked date is committed by then.
    if (watched == startDatePopup_) Deferred([this] { DtpStartDateCloseUp(); });
    if (watched == endDatePopup_) Deferred([this] { DtpEndDateCloseUp(); });
  } else if (event->type() == QEvent::Resize && watched == ClientArea) {
    LayOutAnchoredControls();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::LayOutAnchoredControls() {
  // The progress bar keeps its distances to the left, right and bottom
  // edges; the status bar spans the bottom.
  const int width = ClientArea->width();
  const int height = ClientArea->height();
  ProgressBar1->setGeometry(19, height - (ClientHeight - 206), width - (ClientWidth - 557), 20);
  StatusBar->setGeometry(0, height - 20, width, 20);
}

void TFrmMain::HelpAbout1Click() { Dialogs::ShowHelp(); }
