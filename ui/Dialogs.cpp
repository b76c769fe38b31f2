/*
 * Sends every box, dialog, beep and debug text of the window to one current presenter, picked anew
 * on each call. A replacement comes first, then the screen's presenter, then a built-in one that
 * writes to the standard streams. The exception helpers turn a failure into text and pass it down
 * the same path.
 */
#include "ui/Dialogs.h"

#include <utility>
#include <vector>

#include "cli/Help.h"
#include "cli/Streams.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "ui/Form.h"

namespace ui {
namespace {

// Until a screen's presenter is installed: texts to the standard streams,
// nothing waits. Debug output is left out.
class TStreamPresenter final : public TPresenter {
 public:
  void ShowMessage(TMessageKind, const std::u16string& text) override { cli::ToStandardError(text); }

  // Empty is the answer for a cancelled dialog, so callers need no special case for running
  // without a screen.
  std::u16string BrowseForFolder(const TFolderRequest&) override { return {}; }
  std::u16string BrowseForSaveFile(const SaveFileRequest&) override { return {}; }

  void ShowHelp() override { cli::PrintText(cli::HelpText()); }

  // Nobody would see the browser it started.
  std::u16string OpenDocument(const std::u16string&) override { return u"there is no display to show it on"; }

  void DebugOutput(const std::u16string&) override {}

  void Beep() override {}
};

// Neither pointer is owned here: a presenter must stay alive until another one or nullptr is set
// in its place.
TPresenter* replacement = nullptr;
TPresenter* screen = nullptr;

// Since both pointers are looked at on each call, ending a replacement brings the screen's
// presenter back by itself.
TPresenter& Current() {
  static TStreamPresenter streams;
  if (replacement != nullptr) return *replacement;
  if (screen == nullptr) return streams;
  return *screen;
}

}  // namespace

void SetScreenPresenter(TPresenter* presenter) { screen = presenter; }
void SetPresenter(TPresenter* presenter) { replacement = presenter; }

std::u16string ApplicationTitle() { return std::u16string(form::kTitle); }

void ShowMessage(const std::u16string& text) { Current().ShowMessage(TMessageKind::Plain, text); }

std::u16string ErrorBoxText(const std::u16string& message) { return cli::ErrorBoxText(message); }

void ShowError(const std::u16string& message) {
  // The presenter receives the finished text, full stop included, whereas ShowMessage hands its
  // text on unchanged.
  Current().ShowMessage(TMessageKind::Error, ErrorBoxText(message));
}

void ShowException(const std::exception& failure) {
  // The program's own exceptions carry UTF-16 text, which is used as it is; what() of the others
  // is narrow and has to be converted.
  if (const auto* own = dynamic_cast<const platform::Exception*>(&failure))
    ShowError(own->Message());
  else
    ShowError(platform::FromNative(failure.what()));
}

void ShowCurrentException() {
  try {
    // Rethrowing is how the failure's type is found again. With no exception being handled, this
    // would end the program through std::terminate.
    throw;
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowError(std::u16string());
  }
}

std::u16string BrowseForFolder(const TFolderRequest& request) { return Current().BrowseForFolder(request); }
std::u16string BrowseForSaveFile(const SaveFileRequest& request) {
  return Current().BrowseForSaveFile(request);
}
void ShowHelp() { Current().ShowHelp(); }
std::u16string OpenDocument(const std::u16string& path) { return Current().OpenDocument(path); }
void DebugOutput(const std::u16string& text) { Current().DebugOutput(text); }
void Beep() { Current().Beep(); }

}  // namespace ui
