#pragma once
// A run's report (a JSON document; its schema is docs/report.schema.json)
// and its metrics (the Prometheus text format, for the text-file collectors
// of the node exporter and the Windows exporter), made from what the run
// found and did. Pure text making: the run writes them (RunOutputs.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Backup.h"
#include "engine/RunRecord.h"
#include "platform/DateTime.h"

namespace engine {

// The report's version (docs/report.schema.json): raised only when a field
// changes meaning or goes, so that a reader knows what it cannot read.
inline constexpr int kReportVersion = 1;

// "completed", "completed with errors", "cancelled", "not run".
std::u16string_view OutcomeText(TRunOutcome outcome);

struct TRunFacts {
  std::u16string Source;
  std::u16string Destination;
  std::u16string StartDateText;  // the range as the run walked it
  std::u16string StartTimeText;
  std::u16string EndDateText;
  std::u16string EndTimeText;
  bool CatchUp = false;
  bool Preview = false;
  platform::TDateTime Started = 0;  // local time, as the log shows it
  platform::TDateTime Ended = 0;
  double DurationSeconds = 0;
  std::int64_t EndedUnixSeconds = 0;  // the system clock's, for monitoring
  TRunOutcome Outcome = TRunOutcome::kCompleted;
  std::u16string NotRunReason;
  std::int32_t Folders = 0;  // the log's "Directories"
  TRunCounts Totals;
  const TRunRecord* Record = nullptr;
  // Only a run with /Verify reports what it verified.
  bool Verify = false;
  TVerifyCounts Verified;
};

// The report, indented, UTF-8 (a name that is not valid UTF-8 shows U+FFFD
// where its bytes were not).
std::string ReportJson(const TRunFacts& facts);

// The metrics. The time of the last complete run is this run's when it
// completed, else taken over from the file it replaces (`previous`), if that
// holds one for the same source and destination.
std::string MetricsText(const TRunFacts& facts, std::optional<std::string_view> previous);

}  // namespace engine
