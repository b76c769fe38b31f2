/*
 * Carries an unattended run's words to the standard streams, the system's log and the run log.
 * One-line output goes through PrintLine, which puts the title in front, while PrintText writes
 * its text bare. TMessages reaches the run log only while SetOpenRunLog has given it a path;
 * TNoticeObserver never writes there.
 */
#include "cli/Streams.h"

#include <cstdio>

#include "cli/Help.h"
#include "platform/AnsiCodePage.h"
#include "platform/AppendFile.h"
#include "platform/DateTime.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"

namespace cli {

namespace {

// Line feeds become spaces, so that one call gives one line: "a", a line feed and "b" print as
// "Tarnivox Backup: a b".
void PrintLine(std::FILE* stream, const std::u16string& text) {
  std::u16string line = text;
  for (char16_t& c : line)
    if (c == u'\n') c = u' ';
  std::fprintf(stream, "%s: %s\n", platform::ToNative(std::u16string(kProgramTitle)).c_str(),
               platform::ToNative(line).c_str());
  // Standard output to a pipe or a file is buffered; the flush lets a watcher see the line at
  // once.
  std::fflush(stream);
}

}  // namespace

void ToStandardOutput(const std::u16string& text) { PrintLine(stdout, text); }

void ToStandardError(const std::u16string& text) { PrintLine(stderr, text); }

std::u16string ErrorBoxText(const std::u16string& message) {
  // "disk full" gains its stop, while a text ending in ".", "!" or ")" stays as it is. The check
  // for empty must come first, as back() needs a character.
  if (!message.empty() && message.back() > u'.') return message + u'.';
  return message;
}

void PrintText(const std::u16string& text) {
  std::fprintf(stdout, "%s\n", platform::ToNative(text).c_str());
  std::fflush(stdout);
}

void TMessages::Show(const std::u16string& text) {
  PrintLine(stderr, text);
  platform::WriteSystemLog(platform::TSystemLogLevel::kWarning, text);
  ToRunLog(text);
}

void TMessages::ShowError(const std::u16string& message) {
  const std::u16string text = ErrorBoxText(message);
  PrintLine(stderr, text);
  platform::WriteSystemLog(platform::TSystemLogLevel::kError, text);
  ToRunLog(text);
}

// A line as the run's own timed lines are, control characters shown as "?"
// so that it stays one line.
void TMessages::ToRunLog(const std::u16string& text) const {
  // The path is cleared again once the run has ended, so a failure to save the fields afterwards
  // goes to the other two places only.
  if (openRunLog_.empty()) return;
  const std::u16string line = platform::FormatDateTime(u"hh:nn:ss ", platform::Now()) + engine::LogName(text);
  platform::TAppendFile file(openRunLog_);
  // A log that cannot be opened is passed over: both callers have already sent the text to
  // standard error and the system's log.
  if (file) file.Write(platform::ToAnsiCodePage(line) + "\r\n");
}

void TNoticeObserver::Notice(const std::u16string& text, engine::TNoticeKind kind) {
  PrintLine(stderr, text);
  platform::WriteSystemLog(kind == engine::TNoticeKind::kFailure ? platform::TSystemLogLevel::kError
                                                                 : platform::TSystemLogLevel::kInformation,
                           text);
}

}  // namespace cli
