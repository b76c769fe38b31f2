// The run log writer: lines are buffered and appended in batches of ten,
// through one handle for the whole run.

#include "engine/TCopyFiles.h"

#include <cmath>
#include <cstdint>

#include "platform/AnsiCodePage.h"
#include "platform/AppendFile.h"

namespace engine {

namespace {

constexpr std::size_t kBatchLines = 10;

// POSIX has no text mode: every LF becomes CR LF here, a CR before it stays.
void AppendLine(std::string& out, const std::string& line) {
  for (char c : line) {
    if (c == '\n') out += '\r';
    out += c;
  }
  out += "\r\n";
}

}  // namespace

std::u16string TCopyFilesThread::LogName(std::u16string_view name) {
  std::u16string text(name);
  for (char16_t& c : text) {
    if (c < u' ' || c == u'\x7F') c = u'?';
  }
  return text;
}

const std::u16string& TCopyFilesThread::LogTimeText() {
  // A run logs up to thousands of lines a second: the text is made once per
  // second of the clock. The second as the formatting sees it, which rounds
  // to the millisecond first.
  const platform::TDateTime now = platform::Now();
  const auto ms = std::llround(now * 86'400'000.0);
  const std::int64_t second = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  if (second != logTimeSecond_) {
    logTimeSecond_ = second;
    logTimeText_ = platform::FormatDateTime(u"hh:nn:ss ", now);
  }
  return logTimeText_;
}

void TCopyFilesThread::WriteLog(std::u16string_view text, bool withTime, bool flush) {
  if (!LogEnabled) return;

  std::u16string line;
  if (withTime) line = LogTimeText();
  line += text;
  LogBuffer.push_back(platform::ToAnsiCodePage(line));

  if (CancelRequested.load() && !CancelLogged) {
    CancelLogged = true;
    LogBuffer.push_back("***Backup cancelled***");
  }

  if (LogBuffer.size() < kBatchLines && !flush) return;

  if (!LogFile) LogFile.emplace(LogFileName);
  if (!*LogFile) {
    // Logging ends for the rest of the run; the run itself goes on.
    LogFile.reset();
    LogEnabled = false;
    return;
  }
  std::string batch;
  for (const std::string& buffered : LogBuffer) AppendLine(batch, buffered);
  LogFile->Write(batch);
  LogBuffer.clear();
  // The run's last line: the file is let go before the window hears of the end.
  if (flush) LogFile.reset();
}

}  // namespace engine
