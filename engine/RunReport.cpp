// The report's JSON and the metrics' text.

#include "engine/RunReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/DayText.h"
#include "platform/Text.h"

namespace engine {

namespace {

using TJson = nlohmann::ordered_json;

// Turns the facts of one run into two texts, an indented JSON report and a set of Prometheus
// gauges. Both are built in memory from the same TRunFacts, whose record of days may be absent,
// and handed back as strings. Names go from UTF-16 to UTF-8 on the way, and those used as metric
// labels are cleaned and escaped too. The metrics also draw on the text they replace, for the time
// of the last complete run. A record should have been through Finish first: until then its medians
// show as null.
std::string Utf8(std::u16string_view text) { return platform::ToNative(text); }

std::string Day(platform::TDateTime day) { return Utf8(DayText(day)); }

// ISO 8601 without a zone: local time, as the log's stamps.
std::string LocalStamp(platform::TDateTime value) {
  // In these patterns mm is the month and nn the minutes, giving for example 2024-05-03T07:08:09.
  return Utf8(platform::FormatDateTime(u"yyyy-mm-dd", value) + u"T" +
              platform::FormatDateTime(u"hh:nn:ss", value));
}

// Rounds to three decimals but stays a number for the JSON: 12.34567 becomes 12.346.
double Milliseconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

TJson CountsJson(const TRunCounts& counts) {
  return {{"sourceFiles", counts.SourceFiles},  {"sourceBytes", counts.SourceBytes},
          {"filesCopied", counts.Copied},       {"bytesCopied", counts.BytesCopied},
          {"filesSkipped", counts.Skipped},     {"fileErrors", counts.Failed},
          {"folderErrors", counts.FolderErrors}};
}

TJson ChannelJson(const TChannelRecord& channel) {
  TJson days = TJson::array();
  for (const TDayRecord& day : channel.Days) {
    TJson entry = {{"day", Day(day.Day)}};
    // Merged into the day's own object, so the counts stand beside "day" rather than in a nested
    // object; the ordered JSON type keeps the fields in the order they are added here.
    entry.update(CountsJson(day.Counts));
    entry["partial"] = day.Partial;
    entry["small"] = day.Small;
    days.push_back(std::move(entry));
  }
  TJson missing = TJson::array();
  // Both ends belong to the run, hence the added one: a single missing day has the same first and
  // last and counts 1.
  for (const TMissingDays& run : channel.Missing)
    missing.push_back({{"first", Day(run.First)},
                       {"last", Day(run.Last)},
                       {"days", static_cast<std::int64_t>(run.Last - run.First) + 1}});
  // A median of 0 is written as null, so that a channel with too few whole days is not read as one
  // whose usual day is empty.
  return {{"name", Utf8(channel.Name)},
          {"medianBytes", channel.MedianBytes > 0 ? TJson(channel.MedianBytes) : TJson(nullptr)},
          {"days", std::move(days)},
          {"missingDays", std::move(missing)}};
}

// A label value: backslash, double quote and line feed escaped; UTF-8, any
// unpaired surrogate (a name's byte that was not UTF-8) as U+FFFD.
std::string LabelValue(std::u16string_view text) {
  std::u16string clean(text);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char16_t c = clean[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    // A proper pair is stepped over whole; otherwise its low half would be met next and replaced
    // as unpaired. The length test makes a high half at the very end count as unpaired.
    if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      clean[i] = u'\xFFFD';
    }
  }
  std::string value;
  // Escaping can go byte by byte: in UTF-8 the bytes of a multi-byte character are all 0x80 or
  // above, so none can be mistaken for a backslash, quote or line feed.
  for (const char c : Utf8(clean)) {
    if (c == '\\' || c == '"')
      value += {'\\', c};
    else if (c == '\n')
      value += "\\n";
    else
      value += c;
  }
  return value;
}

// Shared by the writing and the looking up of this metric: the next run finds the value only under
// exactly the name this one wrote.
constexpr std::string_view kLastComplete = "tarnivox_backup_last_complete_run_timestamp_seconds";

// The previous file's value of the metric with these labels, as written.
std::optional<std::string> PreviousValue(std::string_view previous, const std::string& series) {
  while (!previous.empty()) {
    const std::size_t end = previous.find('\n');
    const std::string_view line = previous.substr(0, end);
    // The last line may lack its line feed. Adding one to npos would wrap to 0 and leave the same
    // text to be searched for ever.
    previous = end == std::string_view::npos ? std::string_view() : previous.substr(end + 1);
    // The series is the name with its labels in braces, compared byte for byte, so the HELP and
    // TYPE lines and other label sets do not match. The length test ensures at least one character
    // after the space.
    if (line.size() > series.size() + 1 && line.starts_with(series) && line[series.size()] == ' ') {
      const std::string_view value = line.substr(series.size() + 1);
      // Only plain digits are taken over. A value with a sign, a point or a trailing timestamp is
      // passed over, and the search goes on with the next line.
      if (!value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos)
        return std::string(value);
    }
  }
  return std::nullopt;
}

// Appends metrics to one growing text. Gauge suits a metric with a single sample under the run's
// labels; one with several samples calls Header once and then Sample for each.
class TMetricsWriter {
 public:
  explicit TMetricsWriter(std::string labels) : labels_(std::move(labels)) {}

  void Gauge(std::string_view name, std::string_view help, const std::string& value) {
    Header(name, help);
    Sample(name, labels_, value);
  }
  void Header(std::string_view name, std::string_view help) {
    text_ += "# HELP " + std::string(name) + ' ' + std::string(help) + '\n';
    text_ += "# TYPE " + std::string(name) + " gauge\n";
  }
  void Sample(std::string_view name, const std::string& labels, const std::string& value) {
    text_ += std::string(name) + '{' + labels + "} " + value + '\n';
  }
  const std::string& Labels() const { return labels_; }
  // Moves the text out, so it is the last call on a writer.
  std::string Take() { return std::move(text_); }

 private:
  std::string labels_;
  std::string text_;
};

std::string Number(std::int64_t value) { return std::to_string(value); }

// With a point and three decimals whatever the locale says (a window's
// toolkit may have set one with a decimal comma).
std::string Seconds(double seconds) {
  // Rounding to whole milliseconds before splitting lets the carry reach the seconds: 1.9996
  // becomes 2000 and prints 2.000. A negative duration counts as 0.
  const std::int64_t milliseconds = std::llround(std::max(seconds, 0.0) * 1000.0);
  std::string fraction = std::to_string(milliseconds % 1000);
  // Pads to three digits: 7005 milliseconds leave "5", which must become "005" to give 7.005 and
  // not 7.5.
  fraction.insert(0, 3 - fraction.size(), '0');
  return Number(milliseconds / 1000) + '.' + fraction;
}

}  // namespace

// Wording for people and the JSON report; the metrics carry their own names with underscores. A
// value outside the enumeration gives an empty text.
std::u16string_view OutcomeText(TRunOutcome outcome) {
  switch (outcome) {
    case TRunOutcome::kCompleted: return u"completed";
    case TRunOutcome::kCompletedWithErrors: return u"completed with errors";
    case TRunOutcome::kCancelled: return u"cancelled";
    case TRunOutcome::kNotRun: return u"not run";
  }
  return u"";
}

std::string ReportJson(const TRunFacts& facts) {
  TJson totals = {{"directories", facts.Folders}};
  totals.update(CountsJson(facts.Totals));
  TJson channels = TJson::array();
  if (facts.Record != nullptr) {
    totals["daysMissing"] = facts.Record->DaysMissing();
    totals["daysSmall"] = facts.Record->DaysSmall();
    for (const TChannelRecord& channel : facts.Record->Channels()) channels.push_back(ChannelJson(channel));
  } else {
    totals["daysMissing"] = 0;
    totals["daysSmall"] = 0;
  }
  // Without /Verify these fields are left out rather than written as 0, which would read as a
  // check that found nothing.
  if (facts.Verify) {
    totals["filesVerified"] = facts.Verified.Verified;
    totals["filesDiffered"] = facts.Verified.Differed;
    totals["filesCorrupt"] = facts.Verified.Corrupt;
    totals["filesMissing"] = facts.Verified.Missing;
  }
  TJson report = {
      {"format", "Tarnivox Backup report"},
      {"version", kReportVersion},
      {"source", Utf8(facts.Source)},
      {"destination", Utf8(facts.Destination)},
      {"range",
       {{"startDate", Utf8(facts.StartDateText)},
        {"startTime", Utf8(facts.StartTimeText)},
        {"endDate", Utf8(facts.EndDateText)},
        {"endTime", Utf8(facts.EndTimeText)},
        {"catchUp", facts.CatchUp}}},
      {"preview", facts.Preview},
      {"started", LocalStamp(facts.Started)},
      {"ended", LocalStamp(facts.Ended)},
      {"durationSeconds", Milliseconds(facts.DurationSeconds)},
      {"outcome", Utf8(OutcomeText(facts.Outcome))},
  };
  // The field exists only for this outcome, so a reader must not expect it in other reports.
  if (facts.Outcome == TRunOutcome::kNotRun) report["notRunReason"] = Utf8(facts.NotRunReason);
  report["totals"] = std::move(totals);
  report["channels"] = std::move(channels);
  return report.dump(2, ' ', false, TJson::error_handler_t::replace) + '\n';
}

std::string MetricsText(const TRunFacts& facts, std::optional<std::string_view> previous) {
  TMetricsWriter out("source=\"" + LabelValue(facts.Source) + "\",destination=\"" +
                     LabelValue(facts.Destination) + '"');
  const std::string ended = Number(facts.EndedUnixSeconds);
  out.Gauge("tarnivox_backup_last_run_timestamp_seconds", "When the last backup run ended (Unix time).",
            ended);
  // If this run ended at 2000 and the previous text holds 1500, a completed run writes 2000 and a
  // cancelled one 1500. A changed source or destination changes the labels, so the old value is
  // not found.
  std::optional<std::string> lastComplete;
  if (facts.Outcome == TRunOutcome::kCompleted)
    lastComplete = ended;
  else if (previous)
    lastComplete = PreviousValue(*previous, std::string(kLastComplete) + '{' + out.Labels() + '}');
  // Always there, 0 when no complete run is known: an alert on the age of
  // the last complete run must fire for a backup that never completed, and
  // a missing series makes such an alert silent.
  out.Gauge(kLastComplete, "When the last backup run without errors ended (Unix time; 0: none known).",
            lastComplete.value_or("0"));

  const TRunCounts& totals = facts.Totals;
  out.Gauge("tarnivox_backup_files_copied", "Files the last run copied.", Number(totals.Copied));
  out.Gauge("tarnivox_backup_files_skipped", "Files the last run found up to date.", Number(totals.Skipped));
  out.Gauge("tarnivox_backup_file_errors", "Files the last run failed to copy.", Number(totals.Failed));
  out.Gauge("tarnivox_backup_folder_errors", "Folders the last run failed to make.",
            Number(totals.FolderErrors));
  out.Gauge("tarnivox_backup_bytes_copied", "Bytes the last run copied.", Number(totals.BytesCopied));
  if (facts.Verify) {
    const TVerifyCounts& verified = facts.Verified;
    out.Gauge("tarnivox_backup_files_verified",
              "Copies the last run read back from the disk and found equal to their source or checksum list.",
              Number(verified.Verified));
    out.Gauge("tarnivox_backup_files_differed",
              "Copies the last run found different from their unchanged source, and copied again.",
              Number(verified.Differed));
    out.Gauge("tarnivox_backup_files_corrupt",
              "Copies whose source is gone that the last run found no longer matching their checksum list.",
              Number(verified.Corrupt));
    out.Gauge("tarnivox_backup_files_missing",
              "Files a checksum list names that the last run found gone from the destination.",
              Number(verified.Missing));
  }
  // A run without a record reports 0 for both, as the JSON totals do.
  const std::int32_t missing = facts.Record != nullptr ? facts.Record->DaysMissing() : 0;
  const std::int32_t small = facts.Record != nullptr ? facts.Record->DaysSmall() : 0;
  out.Gauge("tarnivox_backup_missing_day_folders",
            "Days of the last run's range with no day folder, over all channels.", Number(missing));
  out.Gauge("tarnivox_backup_small_day_folders",
            "Day folders of the last run far smaller than their channel's median day.", Number(small));
  out.Gauge("tarnivox_backup_duration_seconds", "How long the last run took.",
            Seconds(facts.DurationSeconds));

  constexpr std::array<std::pair<TRunOutcome, std::string_view>, 4> kOutcomes = {{
      {TRunOutcome::kCompleted, "completed"},
      {TRunOutcome::kCompletedWithErrors, "completed_with_errors"},
      {TRunOutcome::kCancelled, "cancelled"},
      {TRunOutcome::kNotRun, "not_run"},
  }};
  out.Header("tarnivox_backup_outcome", "How the last run ended: 1 for its outcome, 0 for the others.");
  // All four series are written each time, so the earlier outcome drops to 0 instead of lingering:
  // a cancelled run gives 0, 0, 1, 0.
  for (const auto& [outcome, name] : kOutcomes)
    out.Sample("tarnivox_backup_outcome", out.Labels() + ",outcome=\"" + std::string(name) + '"',
               facts.Outcome == outcome ? "1" : "0");
  return out.Take();
}

}  // namespace engine
