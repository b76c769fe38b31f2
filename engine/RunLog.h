#pragma once
// The run log's writer: 8-bit lines in the log's code page, CR LF ended,
// buffered and appended in batches through one handle for the whole run.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AppendFile.h"
#include "platform/SystemError.h"

namespace engine {

// How a line goes into the log; combine with |.
enum class TLogLine : unsigned {
  kPlain = 0,
  kTimed = 1u << 0,  // after the clock's "hh:nn:ss "
  kFlush = 1u << 1,  // everything buffered reaches the file with it
};

constexpr TLogLine operator|(TLogLine a, TLogLine b) {
  return static_cast<TLogLine>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(TLogLine line, TLogLine flag) {
  return (static_cast<unsigned>(line) & static_cast<unsigned>(flag)) != 0;
}

class TRunLog {
 public:
  // fileName empty: no log. Once the run is asked to stop, the next line is
  // followed by the cancel marker.
  TRunLog(std::u16string fileName, std::stop_token stop);
  // Lines still buffered (only a run that ended abnormally leaves any) are
  // written, and one empty line after them.
  ~TRunLog();
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;

  const std::u16string& FileName() const { return fileName_; }
  // The run's first line goes in: logging is on when a log is named, until
  // its file fails to open.
  void Begin();
  void Write(std::u16string_view text, TLogLine line = TLogLine::kPlain);
  // The log was asked for but its file could not be opened; Failure says why.
  bool Failed() const { return failure_.has_value(); }
  const std::optional<platform::TSystemError>& Failure() const { return failure_; }
  // The cancel marker is in the log already.
  bool CancelLogged() const { return cancelLogged_; }

 private:
  // "hh:nn:ss " of the clock's time now.
  const std::u16string& TimeText();

  const std::u16string fileName_;
  const std::stop_token stop_;
  bool enabled_ = false;
  bool cancelLogged_ = false;
  std::optional<platform::TSystemError> failure_;
  std::vector<std::string> buffer_;  // 8-bit lines not yet written
  // Opened at the first batch and kept until the last: what is at the log's
  // name is looked at once, so nothing put there later can stall the run.
  std::optional<platform::TAppendFile> file_;
  // The time text of log lines, and the second it shows.
  std::u16string timeText_;
  long long timeSecond_ = -(1LL << 62);
};

}  // namespace engine
