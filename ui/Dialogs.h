#pragma once
// Everything in the window that would wait on a person goes through one
// replaceable presenter: message boxes, the application's error box, the
// folder browser, the modal help window, the beep and the debug output.
// Tests install a presenter that records and answers; a run without a
// display gets one that writes to the standard streams and never waits.

#include <QByteArray>
#include <QString>

#include <exception>

namespace Dialogs {

enum class MessageKind {
  Plain,  // a message box with one OK button
  Error,  // the application's error box
};

struct FolderRequest {
  QString Prompt;
  QString StartFolder;
  bool NewFolderButton = true;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void ShowMessage(MessageKind kind, const QString& text) = 0;
  // The chosen folder, or an empty text when the user cancelled.
  virtual QString BrowseForFolder(const FolderRequest& request) = 0;
  virtual void ShowHelp() = 0;
  virtual void DebugOutput(const QString& text) = 0;
  virtual void Beep() = 0;
};

// Replaces the presenter; nullptr restores the built-in one.
void SetPresenter(Presenter* presenter);

// Without a display nobody can answer a box: the built-in presenter then
// writes message texts to standard error and the help text to standard
// output. The program decides this at start-up from the platform Qt could
// open.
void SetHeadless(bool headless);
bool Headless();

// The platforms for Qt to try, in order, as QT_QPA_PLATFORM takes them: the
// user's own choice, else the windowing systems the environment names, and
// last the offscreen platform. A display that is named but cannot be opened
// (no server behind it, a stale DISPLAY that a scheduler passed on, no right
// to use it) then leaves the program running without one instead of ending
// it before it has done anything.
QByteArray PlatformsToTry();
// Whether a person can see what a platform of that name shows.
bool ShowsWindows(const QString& platformName);

// The caption of every box the program shows.
QString ApplicationTitle();

void ShowMessage(const QString& text);
// The error box shows the message with a full stop appended only when its
// last character has a code above that of ".".
QString ErrorBoxText(const QString& message);
void ShowError(const QString& message);
void ShowException(const std::exception& failure);
// Inside a catch block: shows the failure being handled in the error box; one
// that is no exception object shows an empty message.
void ShowCurrentException();
QString BrowseForFolder(const FolderRequest& request);
void ShowHelp();
void DebugOutput(const QString& text);
void Beep();

}  // namespace Dialogs
