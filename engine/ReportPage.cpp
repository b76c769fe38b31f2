// The report's page and the overview's: one HTML file each, drawn from the
// report's JSON read back, so that a run's page and a fleet's show a run alike.

#include "engine/ReportPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/DayText.h"
#include "engine/ReportDocument.h"
#include "platform/Text.h"

namespace engine {

namespace {

// A grid wider than this shows the range's last days only (the table below
// still covers all of it): a range of decades would make a page no browser
// opens.
constexpr std::int64_t kMaxGridDays = 1100;
// The places the headline names before it counts the rest.
constexpr std::size_t kPlacesNamed = 3;

// How one state is drawn: the class picks its colours in kStyle, the symbol fills the grid's cell
// and the legend, and the label appears in the legend, in hover texts and in the day table.
struct TStateLook {
  TDayState State;
  const char* Class;  // empty for the most common state, which is the cell's default look
  const char* Symbol;
  const char* Label;
};

// The legend lists the states in this order, which is not the enum's, so a look is found by its
// State and not by index. kBackedUp must stay first, since LookOf falls back to it. A new state
// needs a row here, the array's size raised and its class in kStyle.
constexpr std::array<TStateLook, 8> kLooks = {{
    {TDayState::kBackedUp, "", "\u2713", "backed up"},
    {TDayState::kToday, "t", "\u25F7", "today, may still be recording"},
    {TDayState::kPartial, "p", "\u25D0", "partly in the range"},
    {TDayState::kSmall, "s", "\u25BE", "small"},
    {TDayState::kMissing, "m", "\u2717", "missing"},
    {TDayState::kErrors, "e", "!", "with errors"},
    {TDayState::kNotYet, "n", "\u00B7", "not yet recorded"},
    {TDayState::kUnchecked, "u", "?", "not looked at (the run stopped first)"},
}};

const TStateLook& LookOf(TDayState state) {
  for (const TStateLook& look : kLooks)
    if (look.State == state) return look;
  return kLooks[0];
}

// Everything a report holds is text for the page, never markup: the five
// characters HTML gives a meaning, and control characters shown as their
// pictures (U+2400...) rather than left for the parser to refuse.
void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, the bytes of UTF-8 beyond ASCII would be negative and would pass the
    // test for control characters below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The continue statements go on with the next byte of the loop, so an escaped character never
    // reaches the tests after the switch.
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    if (c < 0x20) {
      // The first two bytes of U+2400 to U+243F in UTF-8; the third is 0x80 plus the control's
      // code. A line feed, 0x0A, becomes E2 90 8A, which is U+240A. Tabs and line breaks are
      // replaced like the others.
      out += "\xE2\x90";
      out += static_cast<char>(0x80 + c);
    } else if (c == 0x7F) {
      // The picture for DEL is U+2421, outside the row the other controls map to by their code.
      out += "\xE2\x90\xA1";
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The replacement character stands for both bytes of the control, so the second is skipped
      // below. C2 followed by A0 or more is an ordinary character and is copied as it is.
      out += "\xEF\xBF\xBD";  // a C1 control
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

// For raw text that is to stand inside a longer expression. It must be applied once only: a second
// pass would turn "&amp;" into "&amp;amp;" and the page would show the entity's name.
std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::string Number(std::int64_t value) { return std::to_string(value); }

// "1 file", "2 files".
std::string Count(std::int64_t value, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular; 0 is "0 files".
  return Number(value) + ' ' + std::string(value == 1 ? one : many);
}

// Decimal units with one decimal, whatever the locale says.
std::string Size(std::int64_t bytes) {
  if (bytes < 1000) return Number(bytes) + " B";
  constexpr std::array<const char*, 5> kUnits = {"kB", "MB", "GB", "TB", "PB"};
  std::int64_t unit = 1000;
  std::size_t index = 0;
  // Moves up a unit as soon as rounding would show 1000.0 of the current one. 999,949 bytes are
  // still "999.9 kB", while 999,950 reach the limit of 1,000,000 - 50 and become "1.0 MB". The
  // index test keeps the last unit for everything larger.
  while (index + 1 < kUnits.size() && bytes >= unit * 1000 - unit / 20) {
    unit *= 1000;
    ++index;
  }
  // Whole-number arithmetic, with half a unit added to round: 1,234,567 bytes give (12,345,670 +
  // 500,000) / 1,000,000 = 12 tenths, shown as "1.2 MB".
  const std::int64_t tenths = (bytes * 10 + unit / 2) / unit;
  return Number(tenths / 10) + '.' + Number(tenths % 10) + ' ' + kUnits[index];
}

// Below ten seconds a tenth is shown, and a negative time counts as 0.
std::string Duration(double seconds) {
  const std::int64_t whole = std::llround(std::max(seconds, 0.0));
  if (seconds < 10) {
    const std::int64_t tenths = std::llround(std::max(seconds, 0.0) * 10);
    return Number(tenths / 10) + '.' + Number(tenths % 10) + " s";
  }
  // Compares the rounded seconds, so 59.6 becomes 60 and shows as "1 min 0 s", never "60 s". From
  // an hour on the seconds are dropped: 3725 gives "1 h 2 min".
  if (whole < 60) return Number(whole) + " s";
  if (whole < 3600) return Number(whole / 60) + " min " + Number(whole % 60) + " s";
  return Number(whole / 3600) + " h " + Number(whole / 60 % 60) + " min";
}

std::string Day(platform::TDateTime day) { return platform::ToNative(DayText(day)); }

std::string Days(platform::TDateTime first, platform::TDateTime last) {
  return first == last ? Day(first) : Day(first) + "\u2013" + Day(last);
}

std::string Stamp(const std::string& iso) {
  std::string text = iso;
  std::replace(text.begin(), text.end(), 'T', ' ');
  return text;
}

// "093000" becomes "09:30:00". A text of any other length is returned as it is, which also keeps
// substr from starting past the end of an empty one.
std::string TimeText(const std::string& hhmmss) {
  if (hhmmss.size() != 6) return hhmmss;
  return hhmmss.substr(0, 2) + ':' + hhmmss.substr(2, 2) + ':' + hhmmss.substr(4, 2);
}

// Changes only an ASCII letter, so neither the locale nor a first character of several bytes
// matters.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Five places give the first three, then "; and 2 " and the words in `more`. Those words stay the
// same for a single one left over, so they have to read well after any number.
std::string JoinPlaces(const std::vector<std::string>& places, std::string_view more) {
  std::string text;
  for (std::size_t i = 0; i < places.size() && i < kPlacesNamed; ++i) text += (i ? "; " : "") + places[i];
  if (places.size() > kPlacesNamed)
    text +=
        "; and " + Number(static_cast<std::int64_t>(places.size() - kPlacesNamed)) + ' ' + std::string(more);
  return text;
}

// The first line a person reads: the outcome, and where it went wrong.
std::string Headline(const TReportDocument& doc) {
  // The outcome is tested before Preview, so a preview that was cancelled or met errors says so
  // instead of giving the usual preview line. What passes all the tests is "completed", since
  // DocumentOf admits no other outcome. The text is plain, and callers escape it.
  const TDocCounts& totals = doc.Totals;
  if (doc.Outcome == "not run")
    return "Not run: " + (doc.NotRunReason.empty() ? std::string("the run did not start") : doc.NotRunReason);
  if (doc.Outcome == "cancelled")
    return std::string(doc.Preview ? "Preview cancelled" : "Cancelled") + ": stopped after " +
           Count(totals.Copied, "file", "files") + (doc.Preview ? " to copy found" : " copied");
  if (doc.Outcome == "completed with errors") {
    std::vector<std::string> places;
    // Errors that belong to a day folder, to be set against the run's total below.
    std::int64_t placed = 0;
    for (const TDocChannel& channel : doc.Channels)
      for (const TDocDay& day : channel.Days) {
        if (day.Counts.Errors() == 0) continue;
        std::string what;
        if (day.Counts.FileErrors > 0) what = Count(day.Counts.FileErrors, "file", "files") + " failed";
        if (day.Counts.FolderErrors > 0)
          what += (what.empty() ? "" : " and ") + Count(day.Counts.FolderErrors, "folder", "folders") +
                  " could not be made";
        // One place for each day with errors, for example "2 files failed and 1 folder could not
        // be made on 20240309, " followed by the channel's name.
        places.push_back(what + " on " + Day(day.Day) + ", " + channel.Name);
        placed += day.Counts.Errors();
      }
    // Three cases: days that can be named, errors known only from the totals, and no counted error
    // at all, where the outcome must come from writing the report or the metrics.
    std::string text = "Completed with errors: ";
    if (!places.empty())
      text += JoinPlaces(places, "days with errors");
    else if (totals.Errors() > 0)
      text += Count(totals.FileErrors, "file", "files") + " failed, " +
              Count(totals.FolderErrors, "folder", "folders") + " could not be made";
    else
      text += "the report or the metrics could not be written (the log says why)";
    // With 5 errors in the totals and 3 placed on days, this adds "; 2 more outside the day
    // folders". When none could be placed, the text above already gives the totals, so nothing is
    // added.
    if (placed > 0 && placed < totals.Errors())
      text += "; " + Number(totals.Errors() - placed) + " more outside the day folders";
    return text;
  }
  if (doc.Preview)
    return "Preview: " + Count(totals.Copied, "file", "files") + " would be copied, " +
           Number(totals.Skipped) + " up to date; nothing was copied";
  return "Completed: " + Count(totals.Copied, "file", "files") + " copied (" + Size(totals.BytesCopied) +
         "), " + Number(totals.Skipped) + " up to date";
}

// The days a person should look at although nothing failed.
std::string Attention(const TReportDocument& doc) {
  // The counts come from the totals and the places from the channels. A gap is one place however
  // many days it spans, so a single gap of five days reads as 5 day folders missing with one place
  // named. An empty result means nothing to show, and callers test for it.
  std::vector<std::string> missing;
  std::vector<std::string> small;
  for (const TDocChannel& channel : doc.Channels) {
    for (const TDocMissing& run : channel.Missing)
      missing.push_back(channel.Name + ": " + Days(run.First, run.Last));
    for (const TDocDay& day : channel.Days)
      if (day.Small) small.push_back(channel.Name + ": " + Day(day.Day));
  }
  std::string text;
  if (!missing.empty())
    text += Count(doc.DaysMissing, "day folder", "day folders") + " missing (" +
            JoinPlaces(missing, "more gaps") + ")";
  if (!small.empty())
    text += (text.empty() ? "" : "; ") + Count(doc.DaysSmall, "day folder", "day folders") +
            " far smaller than usual (" + JoinPlaces(small, "more") + ")";
  return text;
}

// How urgently a recorder needs a look, most urgent first.
int Urgency(const TReportDocument& doc) {
  // The outcome comes first, so missing or small days matter only for a run that completed without
  // errors. Unreadable reports have no document to judge; OverviewPage gives them 0, which puts
  // them before all of these.
  if (doc.Outcome == "not run") return 1;
  if (doc.Outcome == "completed with errors") return 2;
  if (doc.Outcome == "cancelled") return 3;
  if (doc.DaysMissing > 0 || doc.DaysSmall > 0) return 4;
  return 5;
}

// The three names are classes in kStyle that colour the headings. Everything up to 3, the
// unreadable reports' 0 included, is "bad".
const char* ToneOf(int urgency) { return urgency <= 3 ? "bad" : urgency == 4 ? "warn" : "ok"; }

// Goes into each page as it stands, so the page loads no other file, and anything typed between
// the delimiters becomes part of it. The class names must match those the functions below and
// kLooks write. Green is the plain cell's background, which is why the common state needs no
// class. The header's second row sticks at 18px: the first row's 17px and the 1px spacing.
constexpr std::string_view kStyle = R"(
body{font:15px/1.4 system-ui,-apple-system,"Segoe UI",sans-serif;margin:1em 1.5em;color:#111;background:#fff}
h1{font-size:1.45em;margin:.3em 0}h2{font-size:1.2em;margin:1.2em 0 .4em}h3{font-size:1.05em}
.bad>h1,.bad>h2{color:#a50f15}.warn>h1,.warn>h2{color:#8a4b00}.ok>h1,.ok>h2{color:#1a6e34}
.look{background:#fff4ce;border-left:5px solid #c98a00;padding:.4em .7em;margin:.4em 0}
.facts{display:grid;grid-template-columns:max-content auto;gap:.1em 1em;margin:.6em 0}
.facts dt{font-weight:600}.facts dd{margin:0;overflow-wrap:anywhere}
table.num{border-collapse:collapse;margin:.4em 0}
.num th,.num td{border:1px solid #ccc;padding:.15em .5em;text-align:left}.num td.r{text-align:right}
.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em 1.2em}
.legend li,.nw{white-space:nowrap}
.scroll{overflow:auto;max-height:75vh;border:1px solid #bbb}
table.grid{border-collapse:separate;border-spacing:1px;font-size:12px;line-height:17px;table-layout:fixed}
.grid td,.grid thead th,.legend b{width:17px;min-width:17px;height:17px;padding:0;text-align:center;
 background:#1a9850;color:#fff;font-weight:700}
.legend b{display:inline-block;margin-right:.3em}
.grid thead th{position:sticky;top:0;background:#fff;color:#333;font-weight:400;z-index:1}
.grid thead tr+tr th{top:18px}
.grid thead th.mo{text-align:left;font-weight:600;border-left:1px solid #888}
.grid thead th.today{background:#1f4e9c;color:#fff}
.grid tbody th{position:sticky;left:0;background:#fff;text-align:left;padding:0 .5em 0 0;white-space:nowrap;
 font-weight:600;z-index:2}
.grid thead th.corner{left:0;z-index:3;text-align:left}
.grid .t{background:#4575b4;color:#fff;outline:2px dashed #1f4e9c;outline-offset:-2px}
.grid .p,.legend .p{background:#abd9e9;color:#123}
.legend .t{background:#4575b4;color:#fff}
.grid .s,.legend .s{background:#fee08b;color:#5a3b00}
.grid .m,.legend .m{background:#f46d43;color:#fff}
.grid .e,.legend .e{background:#7b0019;color:#fff}
.grid .n,.legend .n{background:#eee;color:#777}
.grid .u,.legend .u{background:#cfcfcf;color:#333}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
details{margin:.6em 0}summary{cursor:pointer;font-weight:600}
.recorder{border-top:3px solid #ddd;margin-top:1.5em;padding-top:.3em}
.recorder.bad{border-top-color:#a50f15}.recorder.warn{border-top-color:#c98a00}
footer{margin-top:2em;color:#666;font-size:.85em}
@media print{.scroll{overflow:visible;max-height:none;border:0}
 *{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
)";

// The title is written as it is, so a caller escapes whatever comes from a report, as PageTitle
// does. The body is left open until AppendTail closes it.
void AppendHead(std::string& out, std::string_view title) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += title;
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
}

void AppendTail(std::string& out) {
  out +=
      "<footer>Written by Tarnivox Backup. The page needs no network and no "
      "script.</footer>\n</body>\n</html>\n";
}

// Adds the value without escaping it; the caller must have done so.
void AppendFact(std::string& out, std::string_view name, std::string_view escapedValue) {
  out += "<dt>";
  out += name;
  out += "</dt><dd>";
  out += escapedValue;
  out += "</dd>\n";
}

std::string RangeText(const TReportDocument& doc) {
  std::string text =
      doc.StartDate + ' ' + TimeText(doc.StartTime) + " to " + doc.EndDate + ' ' + TimeText(doc.EndTime);
  if (doc.CatchUp) text += " (catch-up: the start is the first day not yet backed up)";
  return text;
}

// Each value is put together first and escaped as a whole, so no part taken from the report can be
// overlooked.
void AppendFacts(std::string& out, const TReportDocument& doc) {
  out += "<dl class=\"facts\">\n";
  AppendFact(out, "Source", Escaped(doc.Source));
  AppendFact(out, "Destination", Escaped(doc.Destination));
  AppendFact(out, "Range", Escaped(RangeText(doc)));
  AppendFact(out, "Ran",
             Escaped(Stamp(doc.Started) + " to " + Stamp(doc.Ended) + ", " + Duration(doc.DurationSeconds)));
  out += "</dl>\n";
}

void AppendTotals(std::string& out, const TReportDocument& doc) {
  const TDocCounts& t = doc.Totals;
  // The size must equal the number of rows: one set too high would add empty rows at the end. The
  // names and values are fixed words and numbers, so they go out without escaping.
  const std::array<std::pair<std::string, std::string>, 9> rows = {{
      {"Recordings looked at", Number(t.SourceFiles) + " (" + Size(t.SourceBytes) + ")"},
      {doc.Preview ? "Files to copy" : "Files copied", Number(t.Copied) + " (" + Size(t.BytesCopied) + ")"},
      {"Files up to date", Number(t.Skipped)},
      {"Files failed", Number(t.FileErrors)},
      {"Folders that could not be made", Number(t.FolderErrors)},
      {"Folders", Number(doc.Directories)},
      {"Day folders missing", Number(doc.DaysMissing)},
      {"Day folders far smaller than usual", Number(doc.DaysSmall)},
      {"Channels", Number(static_cast<std::int64_t>(doc.Channels.size()))},
  }};
  out += "<table class=\"num\"><caption class=\"sr\">Totals</caption>\n";
  for (const auto& [name, value] : rows)
    out += "<tr><th scope=\"row\">" + name + "</th><td class=\"r\">" + value + "</td></tr>\n";
  out += "</table>\n";
}

// Lists every state, whether or not the grid below has a cell of it. The symbol is hidden from
// screen readers because the words beside it say the same.
void AppendLegend(std::string& out, bool preview) {
  out += "<ul class=\"legend\">";
  for (const TStateLook& look : kLooks) {
    out += "<li><b";
    if (*look.Class) out += std::string(" class=\"") + look.Class + '"';
    out += std::string(" aria-hidden=\"true\">") + look.Symbol + "</b>";
    // Only the common state needs other words for a preview, since "backed up" would claim copies
    // that were not made.
    out += look.State == TDayState::kBackedUp && preview ? "would be backed up (a preview copies nothing)"
                                                         : look.Label;
    out += "</li>";
  }
  out += "</ul>\n";
}

// Both ends are included, so the width in days is Last - First + 1.
struct TGridSpan {
  platform::TDateTime First = 0;
  platform::TDateTime Last = 0;
  bool Cut = false;  // the range is wider than the grid
};

// A result also promises that FirstDay and LastDay are set and in order, which AppendDayTable
// relies on when it reads them unchecked.
std::optional<TGridSpan> GridSpanOf(const TReportDocument& doc) {
  if (!doc.FirstDay || !doc.LastDay || *doc.LastDay < *doc.FirstDay || doc.Channels.empty())
    return std::nullopt;
  TGridSpan span{*doc.FirstDay, *doc.LastDay, false};
  if (span.Last - span.First + 1 > kMaxGridDays) {
    // One less than the limit, since both ends count: going back 1099 days from the last gives
    // 1100 columns.
    span.First = span.Last - static_cast<double>(kMaxGridDays - 1);
    span.Cut = true;
  }
  return span;
}

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Writes two header rows, months over days, with the corner cell spanning both. The columns must
// match the cells AppendGrid writes for the same span, or the days stand over the wrong cells.
void AppendGridHeader(std::string& out, const TReportDocument& doc, const TGridSpan& span) {
  out += "<thead>\n<tr><th class=\"corner\" scope=\"col\" rowspan=\"2\">Channel</th>";
  // The months, each over its days.
  for (platform::TDateTime day = span.First; day <= span.Last;) {
    int year = 0;
    unsigned month = 0;
    unsigned dom = 0;
    platform::DecodeDate(day, year, month, dom);
    // The first day of the following month; December rolls over into January of the next year.
    const platform::TDateTime next =
        platform::EncodeDate(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1);
    // The last month ends with the span, not with the calendar. From 20240120 to 20240210, January
    // gets 12 columns and February min(1 March, 11 February) - 1 February = 10, together the 22
    // days of the row below.
    const std::int64_t columns = static_cast<std::int64_t>(std::min(next, span.Last + 1) - day);
    out += "<th class=\"mo\" scope=\"colgroup\" colspan=\"" + Number(columns) + "\">";
    // A month of one or two columns is too narrow for its name. Its empty cell is still written,
    // so that the later months stay over their own days.
    if (columns >= 3) out += std::string(kMonths[month - 1]) + ' ' + Number(year);
    out += "</th>";
    // Jumps to the next month. For the last one this is the day after the span, which ends the
    // loop.
    day = std::min(next, span.Last + 1);
  }
  out += "</tr>\n<tr>";
  for (platform::TDateTime day = span.First; day <= span.Last; day += 1) {
    int year = 0;
    unsigned month = 0;
    unsigned dom = 0;
    platform::DecodeDate(day, year, month, dom);
    // A report without a readable start time has no run day, and then no column is marked.
    const bool today = doc.RunDay && day == *doc.RunDay;
    out += today ? "<th scope=\"col\" class=\"today\" title=\"" + Day(day) + ", the day of the run\">"
                 : "<th scope=\"col\" title=\"" + Day(day) + "\">";
    out += Number(dom) + "</th>";
  }
  out += "</tr>\n</thead>\n";
}

// A cell's hover text: its day, its state unless it is the common one, its
// counts. Short: a year of 64 channels has 23,360 of them.
void AppendCellTitle(std::string& out, platform::TDateTime day, TDayState state, const TDocDay* found,
                     const TDocChannel& channel) {
  // Written straight into a title attribute in double quotes. Everything added here is a number or
  // a fixed word and is not escaped, so the labels in kLooks must hold no double quote or markup.
  out += Day(day);
  if (state != TDayState::kBackedUp) {
    out += ' ';
    out += LookOf(state).Label;
  }
  // Missing, not yet recorded and unchecked days have no entry, and their text ends after the
  // label.
  if (found != nullptr) {
    out += ": " + Count(found->Counts.SourceFiles, "file", "files") + ", " + Size(found->Counts.SourceBytes);
    if (found->Counts.FileErrors > 0) out += ", " + Number(found->Counts.FileErrors) + " failed";
    if (found->Counts.FolderErrors > 0)
      out += ", " + Count(found->Counts.FolderErrors, "folder", "folders") + " not made";
    // The usual size explains the state, as in "20240309 small: 12 files, 1.2 GB (usually 8.0
    // GB)".
    if (state == TDayState::kSmall) out += " (usually " + Size(channel.MedianBytes) + ")";
  }
}

void AppendGrid(std::string& out, const TReportDocument& doc, const TGridSpan& span) {
  out +=
      "<div class=\"scroll\"><table class=\"grid\">\n<caption class=\"sr\">The state of each channel's days";
  out += "</caption>\n";
  AppendGridHeader(out, doc, span);
  out += "<tbody>\n";
  for (const TDocChannel& channel : doc.Channels) {
    out += "<tr><th scope=\"row\">";
    AppendEscaped(out, channel.Name);
    out += "</th>";
    // Steps through the same days as the header's second row, one cell for each, so every
    // channel's row has the same width even where it has no entries.
    for (platform::TDateTime day = span.First; day <= span.Last; day += 1) {
      const TDocDay* found = nullptr;
      const TDayState state = doc.StateOf(channel, day, &found);
      const TStateLook& look = LookOf(state);
      out += "<td";
      // The common state gets no class attribute at all; kStyle's plain cell already looks right,
      // and the page stays smaller.
      if (*look.Class) out += std::string(" class=\"") + look.Class + '"';
      out += " title=\"";
      AppendCellTitle(out, day, state, found, channel);
      // No end tags: HTML closes a cell at the next, and a year's grid is
      // lighter by a tenth.
      out += "\">";
      out += look.Symbol;
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
}

// The grid again in words, for a screen reader and for print: each day that
// needs a look on its own row, runs of days in the same plain state on one.
void AppendDayTable(std::string& out, const TReportDocument& doc) {
  out +=
      "<table class=\"num\">\n<caption>Each channel's days in words</caption>\n<thead><tr><th "
      "scope=\"col\">Channel"
      "</th><th scope=\"col\">Days</th><th scope=\"col\">State</th><th scope=\"col\">Recordings</th>"
      "<th scope=\"col\">Size</th><th scope=\"col\">";
  out += doc.Preview ? "To copy" : "Copied";
  out += "</th><th scope=\"col\">Up to date</th><th scope=\"col\">Failed</th></tr></thead>\n<tbody>\n";
  // Read without a check, so this may be called only after GridSpanOf has given a span. The table
  // takes the document's own range and not the span, which may have been cut.
  const platform::TDateTime first = *doc.FirstDay;
  const platform::TDateTime last = *doc.LastDay;
  for (const TDocChannel& channel : doc.Channels) {
    const std::string name = Escaped(channel.Name);
    // The first day and the counts of the row being gathered; both start afresh after each row
    // written.
    platform::TDateTime runStart = first;
    TDocCounts sum;
    for (platform::TDateTime day = first; day <= last; day += 1) {
      const TDocDay* found = nullptr;
      const TDayState state = doc.StateOf(channel, day, &found);
      if (found != nullptr) sum.Add(found->Counts);
      // These states need no look of their own, so neighbouring days share a row. Days that are
      // small, partial, with errors or the run's own each get one.
      const bool grouped = state == TDayState::kBackedUp || state == TDayState::kMissing ||
                           state == TDayState::kNotYet || state == TDayState::kUnchecked;
      // With days 1 to 3 backed up, 4 small and 5 backed up, days 1 and 2 see the same state ahead
      // and write nothing, and day 3 sees a different one and writes "3 days". Day 4 stands alone,
      // and day 5 ends its run because the range ends there.
      bool endsRun = true;
      if (grouped && day < last) {
        const TDocDay* next = nullptr;
        endsRun = doc.StateOf(channel, day + 1, &next) != state;
      }
      if (!endsRun) continue;
      const std::int64_t days = static_cast<std::int64_t>(day - runStart) + 1;
      out += "<tr><th scope=\"row\">" + name + "</th><td>" + Days(runStart, day) + "</td><td>" +
             LookOf(state).Label + (days > 1 ? ", " + Count(days, "day", "days") : std::string()) + "</td>";
      // Nothing was counted in these states, so five dashes fill the number columns; zeros would
      // look like measured values.
      if (state == TDayState::kMissing || state == TDayState::kNotYet || state == TDayState::kUnchecked) {
        out +=
            "<td class=\"r\">\u2013</td><td class=\"r\">\u2013</td><td class=\"r\">\u2013</td>"
            "<td class=\"r\">\u2013</td><td class=\"r\">\u2013</td></tr>\n";
      } else {
        out += "<td class=\"r\">" + Number(sum.SourceFiles) + "</td><td class=\"r\">" +
               Size(sum.SourceBytes) + "</td><td class=\"r\">" + Number(sum.Copied) +
               "</td><td class=\"r\">" + Number(sum.Skipped) + "</td><td class=\"r\">" +
               Number(sum.FileErrors) +
               (sum.FolderErrors > 0 ? " (+" + Count(sum.FolderErrors, "folder", "folders") + ")"
                                     : std::string()) +
               "</td></tr>\n";
      }
      runStart = day + 1;
      sum = TDocCounts();
    }
  }
  out += "</tbody>\n</table>\n";
}

// A run's grid with its legend and its table; nothing for a run that looked
// at no channel.
void AppendDays(std::string& out, const TReportDocument& doc, std::string_view heading, bool tableFolded) {
  // Gives the note and stops when there is no span, which also keeps AppendDayTable from reading
  // days that are not set.
  const std::optional<TGridSpan> span = GridSpanOf(doc);
  if (!span) {
    out += "<p>No channel's days to show: the run looked at no channel.</p>\n";
    return;
  }
  // The caller passes the tag's name: h2 on a run's own page, h3 in the overview, where h2 is
  // already the recorder.
  out += std::string("<") + std::string(heading) + ">Days by channel</" + std::string(heading) + ">\n";
  AppendLegend(out, doc.Preview);
  if (span->Cut)
    out += "<p>The grid shows the range's last " + Number(kMaxGridDays) +
           " days; the table below covers all of it.</p>\n";
  AppendGrid(out, doc, *span);
  out += tableFolded ? "<details><summary>The days in words</summary>\n" : "";
  AppendDayTable(out, doc);
  out += tableFolded ? "</details>\n" : "";
}

// Escaped here because AppendHead writes the title as it is.
std::string PageTitle(const TReportDocument& doc) {
  return Escaped("Tarnivox Backup: " + Capitalised(doc.Outcome) + ", " + doc.Source);
}

}  // namespace

// The name must be longer than the extension, so a bare ".html" does not count.
bool IsReportPageName(std::u16string_view name) {
  for (const std::u16string_view extension : {u".html", u".htm"})
    if (name.size() > extension.size() &&
        platform::SameTextAscii(name.substr(name.size() - extension.size()), extension))
      return true;
  return false;
}

std::string ReportPage(const TRunFacts& facts) {
  // The JSON this run would write is the one matter of both: a page can
  // never say what the JSON does not.
  const TReadReport read = ReadReportDocument(ReportJson(facts));
  std::string out;
  // Still a complete page, with the reason on it, so the caller has something to write in every
  // case.
  if (!read.Document) {
    AppendHead(out, "Tarnivox Backup report");
    out += "<p>The run's report could not be made: " + Escaped(read.Error) + "</p>\n";
    AppendTail(out);
    return out;
  }
  const TReportDocument& doc = *read.Document;
  AppendHead(out, PageTitle(doc));
  // The header's class colours the headline by urgency, on the same scale as the overview.
  out += std::string("<header class=\"") + ToneOf(Urgency(doc)) + "\">\n<h1>" + Escaped(Headline(doc)) +
         "</h1>\n";
  // Independent of the outcome: a run with errors shows its missing and small days here as well.
  if (const std::string look = Attention(doc); !look.empty())
    out += "<p class=\"look\">Needs a look: " + Escaped(look) + "</p>\n";
  if (doc.Preview) out += "<p>A preview: the counts are of the copies a backup would make.</p>\n";
  AppendFacts(out, doc);
  AppendTotals(out, doc);
  out += "</header>\n<main>\n";
  AppendDays(out, doc, "h2", false);
  out += "</main>\n";
  AppendTail(out);
  return out;
}

// Reads all reports, sorts them by urgency and writes a table that links to one section for each.
// A report that cannot be read keeps its row and section, so a recorder never drops out of the
// page unnoticed.
TOverview OverviewPage(const std::vector<TReportSource>& reports) {
  // Source points into the caller's list, so the sort moves pointers and not the reports'
  // contents. Doc is empty exactly when the report could not be read, and Error then says why.
  struct TEntry {
    const TReportSource* Source;
    std::optional<TReportDocument> Doc;
    std::string Error;
    int Urgency;
  };
  TOverview overview;
  std::vector<TEntry> entries;
  for (const TReportSource& report : reports) {
    TEntry entry{&report, std::nullopt, platform::ToNative(report.ReadError), 0};
    // The content is parsed only when the file itself could be read; otherwise the read error
    // stays as the reason.
    if (report.ReadError.empty()) {
      TReadReport read = ReadReportDocument(report.Content);
      entry.Doc = std::move(read.Document);
      entry.Error = std::move(read.Error);
    }
    if (entry.Doc)
      entry.Urgency = Urgency(*entry.Doc);
    else
      overview.Unreadable.push_back(report.Name + u": " + platform::FromNative(entry.Error));
    entries.push_back(std::move(entry));
  }
  // Stable, so recorders of equal urgency stay in the order they were given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Urgency < b.Urgency; });

  const auto count = [&](auto test) {
    return static_cast<std::int64_t>(std::count_if(entries.begin(), entries.end(), test));
  };
  const std::int64_t unreadable = count([](const TEntry& e) { return !e.Doc; });
  // The test for a document keeps out the unreadable ones, whose 0 would also pass as at most 3.
  // The three counts therefore share no entry and can be added up below.
  const std::int64_t failing = count([](const TEntry& e) { return e.Doc && e.Urgency <= 3; });
  const std::int64_t looking = count([](const TEntry& e) { return e.Doc && e.Urgency == 4; });

  // Everything from here on is written directly into the result's page.
  std::string& out = overview.Page;
  AppendHead(out,
             "Tarnivox Backup: " + Count(static_cast<std::int64_t>(entries.size()), "recorder", "recorders"));
  // Borrows the urgency scale to pick the page's tone: 1 for anything failing or unreadable, 4 for
  // missing or small days only, and 5 when all is well.
  const int tone = unreadable + failing > 0 ? 1 : looking > 0 ? 4 : 5;
  out += std::string("<header class=\"") + ToneOf(tone) + "\">\n<h1>";
  if (unreadable + failing + looking == 0)
    out += "All " + Count(static_cast<std::int64_t>(entries.size()), "recorder", "recorders") + " backed up";
  else
    out += Count(unreadable + failing + looking, "recorder needs", "recorders need") + " a look, of " +
           Number(static_cast<std::int64_t>(entries.size()));
  out += "</h1>\n<p>" + Number(failing) + " with errors or not backed up, " + Number(looking) +
         " with missing or small days, " + Number(unreadable) + " whose report could not be read.</p>\n";
  out +=
      "<table class=\"num\">\n<caption>The recorders, those that need a look first</caption>\n<thead><tr>"
      "<th scope=\"col\">Recorder</th><th scope=\"col\" class=\"nw\">Last run</th><th "
      "scope=\"col\">Outcome</th></tr></thead>\n"
      "<tbody>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TEntry& e = entries[i];
    // The section loop below builds the same anchor from the same index, so `entries` must not
    // change order between the two loops, or the links lead to the wrong recorder.
    const std::string anchor = "r" + Number(static_cast<std::int64_t>(i + 1));
    // An unreadable report has no source to show, so its file name stands in for it.
    out += "<tr><td><a href=\"#" + anchor + "\">" +
           Escaped(e.Doc ? e.Doc->Source : platform::ToNative(e.Source->Name)) +
           "</a></td><td class=\"nw\">" + (e.Doc ? Escaped(Stamp(e.Doc->Ended)) : std::string("\u2013")) +
           "</td><td>" + Escaped(e.Doc ? Headline(*e.Doc) : "Could not be read: " + e.Error);
    if (e.Doc)
      if (const std::string look = Attention(*e.Doc); !look.empty())
        out += "<br>Needs a look: " + Escaped(look);
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</header>\n<main>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TEntry& e = entries[i];
    const std::string anchor = "r" + Number(static_cast<std::int64_t>(i + 1));
    out += "<section class=\"recorder " + std::string(e.Doc ? ToneOf(e.Urgency) : "bad") + "\" id=\"" +
           anchor + "\">\n<h2>" + Escaped(e.Doc ? e.Doc->Source : platform::ToNative(e.Source->Name)) +
           "</h2>\n";
    // This branch closes its own section before it goes on to the next entry, since everything
    // after it needs a document.
    if (!e.Doc) {
      out += "<p>" + Escaped(platform::ToNative(e.Source->Name)) +
             ": could not be read: " + Escaped(e.Error) + "</p>\n</section>\n";
      continue;
    }
    out += "<p><strong>" + Escaped(Headline(*e.Doc)) + "</strong></p>\n";
    if (const std::string look = Attention(*e.Doc); !look.empty())
      out += "<p class=\"look\">Needs a look: " + Escaped(look) + "</p>\n";
    out += "<p>Report " + Escaped(platform::ToNative(e.Source->Name)) + "</p>\n";
    AppendFacts(out, *e.Doc);
    // The day table is folded here, since a page with many recorders would otherwise be mostly
    // tables.
    AppendDays(out, *e.Doc, "h3", true);
    out += "</section>\n";
  }
  out += "</main>\n";
  AppendTail(out);
  return overview;
}

}  // namespace engine
