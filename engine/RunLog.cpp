// The run log writer: lines are buffered and appended in batches of ten,
// through one handle for the whole run.

#include "engine/RunLog.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/Backup.h"
#include "platform/AnsiCodePage.h"
#include "platform/DateTime.h"
#include "platform/SystemError.h"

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

std::u16string LogName(std::u16string_view name) {
  std::u16string text(name);
  for (char16_t& c : text) {
    if (c < u' ' || c == u'\x7F') c = u'?';
  }
  return text;
}

TRunLog::TRunLog(std::u16string fileName, std::stop_token stop)
    : fileName_(std::move(fileName)), stop_(std::move(stop)) {}

TRunLog::~TRunLog() {
  if (!buffer_.empty()) Write(u"", TLogLine::kFlush);
}

void TRunLog::Begin() { enabled_ = !fileName_.empty(); }

const std::u16string& TRunLog::TimeText() {
  // A run logs up to thousands of lines a second: the text is made once per
  // second of the clock. The second as the formatting sees it, which rounds
  // to the millisecond first.
  const platform::TDateTime now = platform::Now();
  const auto ms = std::llround(now * 86'400'000.0);
  const std::int64_t second = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  if (second != timeSecond_) {
    timeSecond_ = second;
    timeText_ = platform::FormatDateTime(u"hh:nn:ss ", now);
  }
  return timeText_;
}

void TRunLog::Write(std::u16string_view text, TLogLine line) {
  if (!enabled_) return;

  std::u16string full;
  if (Has(line, TLogLine::kTimed)) full = TimeText();
  full += text;
  buffer_.push_back(platform::ToAnsiCodePage(full));

  if (stop_.stop_requested() && !cancelLogged_) {
    cancelLogged_ = true;
    buffer_.push_back("***Backup cancelled***");
  }

  const bool flush = Has(line, TLogLine::kFlush);
  if (buffer_.size() < kBatchLines && !flush) return;

  if (!file_) file_.emplace(fileName_);
  if (!*file_) {
    // Logging ends for the rest of the run; the run itself goes on.
    failure_ = platform::TSystemError::Last();
    file_.reset();
    enabled_ = false;
    buffer_.clear();
    return;
  }
  std::string batch;
  for (const std::string& buffered : buffer_) AppendLine(batch, buffered);
  file_->Write(batch);
  buffer_.clear();
  // The run's last line: the file is let go before the caller hears of the end.
  if (flush) file_.reset();
}

}  // namespace engine
