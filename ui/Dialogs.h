#pragma once
// Everything in the window that would wait on a person goes through one
// replaceable presenter: message boxes, the application's error box, the
// folder browser, the modal help window, the beep and the debug output.
// Each front end installs the presenter of its screen; tests install one that
// records and answers; until a screen's is installed, message texts go to
// standard error and the help text to standard output, and nothing waits.

#include <exception>
#include <string>

namespace ui {

enum class TMessageKind {
  Plain,  // a message box with one OK button
  Error,  // the application's error box
};

struct TFolderRequest {
  std::u16string Prompt;
  std::u16string StartFolder;
  bool NewFolderButton = true;
};

// A file to write, chosen in the system's save-file dialog.
struct SaveFileRequest {
  std::u16string Title;
  std::u16string StartFile;  // shown first: its folder and its name
};

class TPresenter {
 public:
  virtual ~TPresenter() = default;
  virtual void ShowMessage(TMessageKind kind, const std::u16string& text) = 0;
  // The chosen folder in the platform's spelling, or an empty text when the
  // user cancelled.
  virtual std::u16string BrowseForFolder(const TFolderRequest& request) = 0;
  // The chosen file's path, or an empty text when the user cancelled. An
  // existing file may be chosen without a question: it is the usual answer.
  virtual std::u16string BrowseForSaveFile(const SaveFileRequest& request) = 0;
  virtual void ShowHelp() = 0;
  // Opens a file (a report) in the system's browser or the program its kind
  // is opened with, without waiting for it; why it could not, or an empty
  // text.
  virtual std::u16string OpenDocument(const std::u16string& path) = 0;
  virtual void DebugOutput(const std::u16string& text) = 0;
  virtual void Beep() = 0;
};

// The front end's presenter, used while the program has a display.
void SetScreenPresenter(TPresenter* presenter);
// Replaces every other presenter (tests); nullptr ends the replacement.
void SetPresenter(TPresenter* presenter);

// The caption of every box the program shows.
std::u16string ApplicationTitle();

void ShowMessage(const std::u16string& text);
// The error box shows the message with a full stop appended only when its
// last character has a code above that of ".".
std::u16string ErrorBoxText(const std::u16string& message);
void ShowError(const std::u16string& message);
void ShowException(const std::exception& failure);
// Inside a catch block: shows the failure being handled in the error box; one
// that is no exception object shows an empty message.
void ShowCurrentException();
std::u16string BrowseForFolder(const TFolderRequest& request);
std::u16string BrowseForSaveFile(const SaveFileRequest& request);
void ShowHelp();
std::u16string OpenDocument(const std::u16string& path);
void DebugOutput(const std::u16string& text);
void Beep();

// Runs an event handler; a failure that escapes it goes to the error box, as
// the application's own handler shows what escapes an event.
template <typename Handler>
void Guarded(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace ui
