// A report's JSON read back into what the pages draw.

#include "engine/ReportDocument.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/DayText.h"
#include "engine/RunReport.h"
#include "platform/Text.h"

namespace engine {

namespace {

using TJson = nlohmann::json;

// Compared exactly with the report's "format" value and quoted in the error when they differ, so
// changing this text makes every report written with the old one unreadable here.
constexpr std::string_view kFormat = "Tarnivox Backup report";

// Gives none instead of an error when the text names no day. DocumentOf relies on that for the
// range and the run's own day, while days inside a channel go through RequiredDay.
std::optional<platform::TDateTime> DateOf(const std::string& day) {
  platform::TDateTime date = 0;
  if (!DayTextToDate(platform::FromNative(day), date)) return std::nullopt;
  return date;
}

// A day the report must name; a report that names none is not one we wrote.
platform::TDateTime RequiredDay(const TJson& value) {
  // A value that is no string throws the library's exception here, and a string that is no day
  // throws invalid_argument below. ReadReportDocument catches both kinds.
  const std::optional<platform::TDateTime> date = DateOf(value.get<std::string>());
  if (!date) throw std::invalid_argument("\"" + value.get<std::string>() + "\" is not a day (yyyymmdd)");
  return *date;
}

// Serves a day's object and the totals alike, since both use the same keys. The values fill
// TDocCounts by position and all have one type, so reordering that struct's fields without
// reordering these lines would swap counts silently. A missing key throws.
TDocCounts CountsOf(const TJson& json) {
  return {json.at("sourceFiles").get<std::int64_t>(),  json.at("sourceBytes").get<std::int64_t>(),
          json.at("filesCopied").get<std::int64_t>(),  json.at("bytesCopied").get<std::int64_t>(),
          json.at("filesSkipped").get<std::int64_t>(), json.at("fileErrors").get<std::int64_t>(),
          json.at("folderErrors").get<std::int64_t>()};
}

TDocChannel ChannelOf(const TJson& json) {
  TDocChannel channel;
  channel.Name = json.at("name").get<std::string>();
  const TJson& median = json.at("medianBytes");
  // The key must be present but may hold null, which becomes 0.
  channel.MedianBytes = median.is_null() ? 0 : median.get<std::int64_t>();
  for (const TJson& day : json.at("days"))
    channel.Days.push_back({RequiredDay(day.at("day")), CountsOf(day), day.at("partial").get<bool>(),
                            day.at("small").get<bool>()});
  for (const TJson& run : json.at("missingDays"))
    channel.Missing.push_back({RequiredDay(run.at("first")), RequiredDay(run.at("last"))});
  // StateOf searches both lists by halving, so they must be ordered by day whatever order the file
  // holds them in.
  const auto byDay = [](const TDocDay& a, const TDocDay& b) { return a.Day < b.Day; };
  std::sort(channel.Days.begin(), channel.Days.end(), byDay);
  std::sort(channel.Missing.begin(), channel.Missing.end(),
            [](const TDocMissing& a, const TDocMissing& b) { return a.First < b.First; });
  return channel;
}

// The library's messages begin with their own code ("[json.exception...] "),
// which tells a reader nothing.
std::string Plain(std::string_view what) {
  // "[json.exception.type_error.302] type must be string" becomes "type must be string". A text
  // without that beginning, or without the closing "] ", is kept whole.
  if (what.starts_with("[json.exception.")) {
    const std::size_t end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

// Every key read with at() is required: a missing one or a value of the wrong kind throws, and
// ReadReportDocument turns that into the report's error. So a document is either filled completely
// or not returned at all.
TReportDocument DocumentOf(const TJson& json) {
  TReportDocument doc;
  doc.Source = json.at("source").get<std::string>();
  doc.Destination = json.at("destination").get<std::string>();
  const TJson& range = json.at("range");
  doc.StartDate = range.at("startDate").get<std::string>();
  doc.StartTime = range.at("startTime").get<std::string>();
  doc.EndDate = range.at("endDate").get<std::string>();
  doc.EndTime = range.at("endTime").get<std::string>();
  doc.CatchUp = range.at("catchUp").get<bool>();
  doc.Preview = json.at("preview").get<bool>();
  doc.Started = json.at("started").get<std::string>();
  doc.Ended = json.at("ended").get<std::string>();
  doc.DurationSeconds = json.at("durationSeconds").get<double>();
  doc.Outcome = json.at("outcome").get<std::string>();
  // The pages choose headline and urgency by comparing this text, and what matches nothing there
  // counts as a plain success. An unknown outcome must therefore stop here. A new outcome needs
  // its place in this test and in Headline and Urgency.
  if (doc.Outcome != "completed" && doc.Outcome != "completed with errors" && doc.Outcome != "cancelled" &&
      doc.Outcome != "not run")
    throw std::invalid_argument("its outcome \"" + doc.Outcome + "\" is none this program knows");
  // The one optional key. Reading a missing key with [] from a constant object is undefined, so
  // the check must come first.
  if (json.contains("notRunReason")) doc.NotRunReason = json["notRunReason"].get<std::string>();
  const TJson& totals = json.at("totals");
  doc.Totals = CountsOf(totals);
  doc.Directories = totals.at("directories").get<std::int64_t>();
  doc.DaysMissing = totals.at("daysMissing").get<std::int64_t>();
  doc.DaysSmall = totals.at("daysSmall").get<std::int64_t>();
  for (const TJson& channel : json.at("channels")) doc.Channels.push_back(ChannelOf(channel));
  // These may stay empty: a run refused before it had a range still gives a readable document,
  // only without a grid.
  doc.FirstDay = DateOf(doc.StartDate);
  doc.LastDay = DateOf(doc.EndDate);
  // "2024-03-09T10:00:00" gives "2024" + "03" + "09" = "20240309". The length is checked first
  // because substr throws std::out_of_range when it starts past the end, which ReadReportDocument
  // does not catch.
  if (doc.Started.size() >= 10)
    doc.RunDay = DateOf(doc.Started.substr(0, 4) + doc.Started.substr(5, 2) + doc.Started.substr(8, 2));
  return doc;
}

}  // namespace

// A counter added to TDocCounts must be added here too, or the day table's sums leave it out.
void TDocCounts::Add(const TDocCounts& other) {
  SourceFiles += other.SourceFiles;
  SourceBytes += other.SourceBytes;
  Copied += other.Copied;
  BytesCopied += other.BytesCopied;
  Skipped += other.Skipped;
  FileErrors += other.FileErrors;
  FolderErrors += other.FolderErrors;
}

// The day's own entry decides first, then the missing runs, then the day's place relative to the
// run's day. `found` points into channel.Days, so it holds only while that list is unchanged, and
// it is null for a day without an entry.
TDayState TReportDocument::StateOf(const TDocChannel& channel, platform::TDateTime day,
                                   const TDocDay** found) const {
  *found = nullptr;
  const auto at = std::lower_bound(channel.Days.begin(), channel.Days.end(), day,
                                   [](const TDocDay& entry, platform::TDateTime d) { return entry.Day < d; });
  if (at != channel.Days.end() && at->Day == day) {
    *found = &*at;
    // The order is the precedence: a day that is small and also had errors shows as errors, and a
    // small day cut by the range shows as small. The run's own day is kToday only when it is
    // partial as well.
    if (at->Counts.Errors() > 0) return TDayState::kErrors;
    if (at->Small) return TDayState::kSmall;
    if (RunDay && day == *RunDay && at->Partial) return TDayState::kToday;
    if (at->Partial) return TDayState::kPartial;
    return TDayState::kBackedUp;
  }
  const auto run =
      std::upper_bound(channel.Missing.begin(), channel.Missing.end(), day,
                       [](platform::TDateTime d, const TDocMissing& entry) { return d < entry.First; });
  // The search gives the first run that begins after the day, so only the one before it can hold
  // the day. With runs 3-5 and 10-12, day 4 finds 10-12, steps back to 3-5 and is missing; day 7
  // steps back to 3-5 too but lies past its end. Day 2 finds the first run, which has none before
  // it.
  if (run != channel.Missing.begin() && day <= std::prev(run)->Last) return TDayState::kMissing;
  // Without a known run day, every day left over is kUnchecked. So is the run's own day when it
  // has no entry.
  if (RunDay && day > *RunDay) return TDayState::kNotYet;
  return TDayState::kUnchecked;
}

// Checks from the outside in (JSON, format, version, fields), so the error names the first thing
// that is wrong. Exactly one of Document and Error is filled.
TReadReport ReadReportDocument(std::string_view text) {
  TReadReport result;
  TJson json;
  try {
    json = TJson::parse(text);
  } catch (const TJson::exception& e) {
    result.Error = "not JSON (" + Plain(e.what()) + ")";
    return result;
  }
  // The order of the tests matters: [] on something that is no object throws, and on a changeable
  // object it would insert the missing key.
  if (!json.is_object() || !json.contains("format") || json["format"] != kFormat) {
    result.Error = "not a Tarnivox Backup report (it has no \"format\": \"" + std::string(kFormat) + "\")";
    return result;
  }
  // A missing version becomes null, which fails the integer test below and is printed as "null" in
  // the message. The number 1.0 and the text "1" fail it too.
  const TJson& version = json.contains("version") ? json["version"] : TJson();
  if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
    result.Error = "a report of an unknown version (" + version.dump() + "); this program reads version " +
                   std::to_string(kReportVersion);
    return result;
  }
  // Kept apart from the unknown version because the reader can act on this one. Versions from 1 up
  // to the current one all go on to DocumentOf.
  if (version.get<std::int64_t>() > kReportVersion) {
    result.Error = "a report of version " + version.dump() + ", newer than this program reads (version " +
                   std::to_string(kReportVersion) + "): make the overview with the newer Tarnivox Backup";
    return result;
  }
  // Document is assigned only once DocumentOf has returned, so a throw halfway leaves it empty.
  // The two handlers cover the library's own errors and the ones thrown above for days and
  // outcomes.
  try {
    result.Document = DocumentOf(json);
  } catch (const TJson::exception& e) {
    result.Error = "a damaged report (" + Plain(e.what()) + ")";
  } catch (const std::invalid_argument& e) {
    result.Error = std::string("a damaged report (") + e.what() + ")";
  }
  return result;
}

}  // namespace engine
