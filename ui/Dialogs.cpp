#include "ui/Dialogs.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/Backup.h"
#include "platform/AnsiCodePage.h"
#include "platform/AppendFile.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"
#include "ui/Form.h"

namespace ui {
namespace {

bool headless = false;
bool unattended = false;
std::u16string openRunLog;

// One line after the program's name, as a scheduler's mail or journal shows
// it.
void PrintLine(std::FILE* stream, const std::u16string& text) {
  std::u16string line = text;
  for (char16_t& c : line)
    if (c == u'\n') c = u' ';
  std::fprintf(stream, "%s: %s\n", platform::ToNative(ApplicationTitle()).c_str(),
               platform::ToNative(line).c_str());
  std::fflush(stream);
}

void ToStandardError(const std::u16string& text) { PrintLine(stderr, text); }

// A line as the run's own timed lines are, control characters shown as "?"
// so that it stays one line.
void ToRunLog(const std::u16string& text) {
  if (openRunLog.empty()) return;
  const std::u16string line = platform::FormatDateTime(u"hh:nn:ss ", platform::Now()) + engine::LogName(text);
  platform::TAppendFile file(openRunLog);
  if (file) file.Write(platform::ToAnsiCodePage(line) + "\r\n");
}

// Without a display, or in an unattended run: texts to the standard streams
// (and, unattended, to the system's log and the open run log), nothing waits.
// Debug output is left out, as a scheduler's mail or journal should carry
// only what the program itself has to say.
class TStreamPresenter final : public TPresenter {
 public:
  void ShowMessage(TMessageKind kind, const std::u16string& text) override {
    ToStandardError(text);
    if (!unattended) return;
    platform::WriteSystemLog(
        kind == TMessageKind::Error ? platform::TSystemLogLevel::kError : platform::TSystemLogLevel::kWarning,
        text);
    ToRunLog(text);
  }

  std::u16string BrowseForFolder(const TFolderRequest&) override { return {}; }
  std::u16string BrowseForSaveFile(const SaveFileRequest&) override { return {}; }

  void ShowHelp() override {
    std::fprintf(stdout, "%s\n", platform::ToNative(HelpText()).c_str());
    std::fflush(stdout);
  }

  void DebugOutput(const std::u16string&) override {}

  void Beep() override {}
};

TPresenter* replacement = nullptr;
TPresenter* screen = nullptr;

TPresenter& Current() {
  static TStreamPresenter streams;
  if (replacement != nullptr) return *replacement;
  if (headless || unattended || screen == nullptr) return streams;
  return *screen;
}

}  // namespace

void SetScreenPresenter(TPresenter* presenter) { screen = presenter; }
void SetPresenter(TPresenter* presenter) { replacement = presenter; }

void SetHeadless(bool value) { headless = value; }
bool Headless() { return headless; }

void SetUnattended(bool value) { unattended = value; }
bool Unattended() { return unattended; }
void SetOpenRunLog(std::u16string logFile) { openRunLog = std::move(logFile); }

void ToStandardOutput(const std::u16string& text) { PrintLine(stdout, text); }

void NoteUnattended(const std::u16string& text, bool failure) {
  ToStandardError(text);
  platform::WriteSystemLog(
      failure ? platform::TSystemLogLevel::kError : platform::TSystemLogLevel::kInformation, text);
}

std::u16string ApplicationTitle() { return std::u16string(form::kTitle); }

std::u16string HelpText() {
  const auto blanks = [](std::size_t count) { return std::u16string(count, u' '); };
  const std::vector<std::u16string> lines = {
      blanks(1) + u"Command Line Options",
      u"",
      blanks(1) + u"TarnivoxBackup <SourceFolder> <DestinationFolder> [/Maxage:xxx]  [/Log:LogFileName]",
      blanks(9) + u"Where: xx is the number of days to backup (default 10)",
      blanks(22) + u"LogFileName is the path and name of the log file. (optional)",
      blanks(9) + u"Also: /Background      run at the lowest priority, yielding to the recorder",
      blanks(20) + u"/CatchUp      also back up the days missed since the last full backup",
      blanks(20) + u"/List              only list what a backup would copy",
      blanks(20) + u"/ExitCode      exit status: 0 done, 1 errors, 2 not run, 3 stopped",
      blanks(20) + u"/Report:file   write a report of each channel's days (JSON)",
      blanks(20) + u"/Metrics:file   write the outcome for monitoring (Prometheus)",
      u"",
      u"",
      blanks(16) + u"Copyright (C) 2026 Velqor, Inc.",
  };
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += lines[i];
  }
  return text;
}

void ShowMessage(const std::u16string& text) { Current().ShowMessage(TMessageKind::Plain, text); }

std::u16string ErrorBoxText(const std::u16string& message) {
  if (!message.empty() && message.back() > u'.') return message + u'.';
  return message;
}

void ShowError(const std::u16string& message) {
  Current().ShowMessage(TMessageKind::Error, ErrorBoxText(message));
}

void ShowException(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const platform::Exception*>(&failure))
    ShowError(own->Message());
  else
    ShowError(platform::FromNative(failure.what()));
}

void ShowCurrentException() {
  try {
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
void DebugOutput(const std::u16string& text) { Current().DebugOutput(text); }
void Beep() { Current().Beep(); }

}  // namespace ui
