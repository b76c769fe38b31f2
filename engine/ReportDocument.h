#pragma once
// A report's JSON read back: what the pages are drawn from, whether the
// report comes from this run or from a file of another recorder. Texts stay
// UTF-8, as the JSON holds them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace engine {

struct TDocCounts {
  std::int64_t SourceFiles = 0;
  std::int64_t SourceBytes = 0;
  std::int64_t Copied = 0;
  std::int64_t BytesCopied = 0;
  std::int64_t Skipped = 0;
  std::int64_t FileErrors = 0;
  std::int64_t FolderErrors = 0;

  std::int64_t Errors() const { return FileErrors + FolderErrors; }
  void Add(const TDocCounts& other);
};

struct TDocDay {
  platform::TDateTime Day = 0;
  TDocCounts Counts;
  bool Partial = false;
  bool Small = false;
};

struct TDocMissing {
  platform::TDateTime First = 0;
  platform::TDateTime Last = 0;
};

struct TDocChannel {
  std::string Name;
  std::int64_t MedianBytes = 0;  // 0 when the report has none
  std::vector<TDocDay> Days;
  std::vector<TDocMissing> Missing;
};

// What a grid's cell shows, from the best to the worst.
enum class TDayState {
  kBackedUp,
  kToday,      // the run's own day: the recorder may still be writing it
  kPartial,    // cut by the run's start or end time
  kNotYet,     // after the run's day: nothing to record yet
  kUnchecked,  // before it, but the run stopped before it got there
  kSmall,
  kMissing,
  kErrors,
};

struct TReportDocument {
  std::string Source;
  std::string Destination;
  std::string StartDate;  // as the JSON says them: yyyymmdd and hhmmss
  std::string StartTime;
  std::string EndDate;
  std::string EndTime;
  bool CatchUp = false;
  bool Preview = false;
  std::string Started;  // yyyy-mm-ddThh:nn:ss, local time
  std::string Ended;
  double DurationSeconds = 0;
  std::string Outcome;  // "completed", "completed with errors", "cancelled", "not run"
  std::string NotRunReason;
  TDocCounts Totals;
  std::int64_t Directories = 0;
  std::int64_t DaysMissing = 0;
  std::int64_t DaysSmall = 0;
  std::vector<TDocChannel> Channels;

  // The range's days as dates and the run's own day; none when a text does
  // not name a day (a run refused before it had a range).
  std::optional<platform::TDateTime> FirstDay;
  std::optional<platform::TDateTime> LastDay;
  std::optional<platform::TDateTime> RunDay;

  TDayState StateOf(const TDocChannel& channel, platform::TDateTime day, const TDocDay** found) const;
};

// The report in `json`, or why it is none: not JSON, not one of ours, of a
// version this program does not know, or a field of the wrong kind.
struct TReadReport {
  std::optional<TReportDocument> Document;
  std::string Error;
};
TReadReport ReadReportDocument(std::string_view json);

}  // namespace engine
