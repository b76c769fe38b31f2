// The report as a page: what a run's page shows of each channel's days, that
// nothing from the run becomes markup, that a year of many channels stays
// light, and the overview of many recorders, those that need a look first.
//
// With TARNIVOX_REPORT_PAGES set to a folder, the pages made here (and the
// reports the overview was made from) are also kept there, for the checks in
// a real browser and by an HTML checker that run after these tests.

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "BackupFixture.h"
#include "engine/DayText.h"
#include "engine/ReportPage.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace {

// Keeps a page or a report for the browser's checks, when asked to.
void Keep(const std::string& name, const std::string& content) {
  const char* folder = std::getenv("TARNIVOX_REPORT_PAGES");
  if (folder == nullptr) return;
  fs::create_directories(PathOf(platform::FromNative(folder)));
  std::FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

// The grid's cells as "<channel> <day>" -> the state's class ("" for backed
// up), read from the page's markup as a browser would build it.
std::map<std::string, std::string> Cells(const std::string& page) {
  // Found by hand, not by std::regex: its recursion per character overflows
  // a Windows thread's stack on a year's row.
  std::map<std::string, std::string> cells;
  const std::size_t grid = page.find("<table class=\"grid\">");
  if (grid == std::string::npos) return cells;
  const std::size_t end = page.find("</table>", grid);
  const std::string rowStart = "<tr><th scope=\"row\">";
  for (std::size_t row = page.find(rowStart, grid); row < end; row = page.find(rowStart, row + 1)) {
    const std::size_t nameAt = row + rowStart.size();
    const std::string name = page.substr(nameAt, page.find("</th>", nameAt) - nameAt);
    const std::size_t rowEnd = page.find('\n', row);
    for (std::size_t cell = page.find("<td", row); cell < rowEnd; cell = page.find("<td", cell + 1)) {
      const std::size_t close = page.find('>', cell);
      const std::string tag = page.substr(cell, close - cell);
      const std::size_t klass = tag.find(" class=\"");
      const std::size_t title = tag.find(" title=\"");
      if (title == std::string::npos || page[close + 1] == '<') continue;  // no state shown
      cells[name + ' ' + tag.substr(title + 8, 8)] =
          klass == std::string::npos ? "" : tag.substr(klass + 8, 1);
    }
  }
  return cells;
}

bool Chan1First(const std::vector<std::string>& names) { return !names.empty() && names[0] == "Chan1"; }

std::string Headline(const std::string& page) {
  const std::size_t at = page.find("<h1>");
  return page.substr(at + 4, page.find("</h1>") - at - 4);
}

class ReportPage : public BackupFixture {
 protected:
  fs::path PagePath() const { return Root() / "out" / "Report.HTML"; }

  JobSetup PageJob() const {
    JobSetup job = DefaultJob();
    job.Range = MakeRange("20241224", "20241231");
    job.ReportFileName = Wide(PagePath());
    fs::create_directories(PagePath().parent_path());
    return job;
  }

  std::string Page(const std::string& sampleName) const {
    const std::string page = ReadFile(PagePath());
    Keep(sampleName + ".html", page);
    return page;
  }
};

// Chan1 misses a day and has a small one; one file of Chan03 cannot be
// copied; the run's own day is still being recorded.
TEST_F(ReportPage, ARunWithAMissingDayAndAFailedFile) {
  const platform::TFileTime time = LocalTime(2024, 12, 20, 10, 0, 0);
  for (const char* day :
       {"20241224", "20241225", "20241226", "20241228", "20241229", "20241230", "20241231"}) {
    const std::size_t size = std::string(day) == "20241226" ? 100 : 4000;
    MakeFile(Source() / "Chan1" / day / "090000.wav", size, time);
    MakeFile(Source() / "Chan1" / day / "100000.wav", size, time);
  }
  for (const char* day : {"20241224", "20241225", "20241226", "20241227", "20241228", "20241229", "20241230"})
    MakeFile(Source() / "Chan03" / day / "090000.wav", 4000, time);
  const fs::path locked = Dest() / "Chan03" / "20241230" / "090000.wav";
  MakeFile(locked, 5, LocalTime(2024, 12, 19, 10, 0, 0), 'o');
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const RunResult run = Run(PageJob());
  ASSERT_EQ(run.Outcome, TRunOutcome::kCompletedWithErrors) << run.Log;
  EXPECT_NE(run.Log.find("Report: written to " + Narrow(Wide(PagePath()))), std::string::npos) << run.Log;
  const std::string page = Page("errors");

  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << "the extension chose the page, in any letter case";
  EXPECT_EQ(Headline(page), "Completed with errors: 1 file failed on 20241230, Chan03");
  // The channels in the order the source folder lists them.
  const std::string missing = Chan1First(ListingOrder(Source())) ? "Chan1: 20241227; Chan03: 20241231"
                                                                 : "Chan03: 20241231; Chan1: 20241227";
  EXPECT_NE(page.find("Needs a look: 2 day folders missing (" + missing +
                      "); 1 day folder far smaller than usual (Chan1: 20241226)"),
            std::string::npos);

  const std::map<std::string, std::string> cells = Cells(page);
  EXPECT_EQ(cells.size(), 2u * 8u) << "a cell for each channel's every day";
  const std::map<std::string, std::string> expected = {
      {"Chan1 20241224", ""},   {"Chan1 20241226", "s"},  {"Chan1 20241227", "m"}, {"Chan1 20241231", "t"},
      {"Chan03 20241230", "e"}, {"Chan03 20241231", "m"}, {"Chan03 20241227", ""},
  };
  for (const auto& [where, state] : expected) {
    ASSERT_TRUE(cells.count(where)) << where;
    EXPECT_EQ(cells.at(where), state) << where;
  }
  EXPECT_NE(page.find("title=\"20241230 with errors: 1 file, 4.0 kB, 1 failed\""), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"col\" class=\"today\" title=\"20241231, the day of the run\">"),
            std::string::npos);
}

// What each other kind of run says first, and that its page is one too.
TEST_F(ReportPage, EachOutcomeSaysItselfFirst) {
  MakeFile(Source() / "Chan1" / "20241230" / "090000.wav", 10, LocalTime(2024, 12, 30, 9, 0, 0));
  struct Row {
    const char* Sample;
    std::function<void(JobSetup&)> Setup;
    const char* Headline;
  } rows[] = {
      {"complete", [](JobSetup&) {}, "Completed: 1 file copied (10 B), 0 up to date"},
      {"preview", [](JobSetup& job) { job.Preview = true; },
       "Preview: 1 file would be copied, 0 up to date; nothing was copied"},
      {"cancelled", [](JobSetup& job) { job.CancelBeforeStart = true; },
       "Cancelled: stopped after 0 files copied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Sample);
    fs::remove_all(Dest());
    JobSetup job = PageJob();
    row.Setup(job);
    Run(job);
    const std::string page = Page(row.Sample);
    EXPECT_EQ(Headline(page), row.Headline);
    if (std::string(row.Sample) != "cancelled") {
      EXPECT_EQ(Cells(page).size(), 8u);
      EXPECT_EQ(Cells(page).at("Chan1 20241230"), "");
    }
  }

  fs::rename(Source(), Root() / "away");  // the recorder's share is down
  const RunResult notRun = Run(PageJob());
  ASSERT_EQ(notRun.Outcome, TRunOutcome::kNotRun);
  const std::string page = Page("not-run");
  EXPECT_EQ(Headline(page), "Not run: " + Narrow(notRun.NotRunReason));
  EXPECT_NE(page.find("No channel's days to show"), std::string::npos);
}

// A run's facts over a record made directly, as the walk would leave it.
struct TRecordRun {
  TRunRecord Record;
  TRunFacts Facts;

  TRecordRun(std::u16string source, int days, TRunOutcome outcome = TRunOutcome::kCompleted) {
    const platform::TDateTime first = platform::EncodeDate(2026, 1, 1);
    Facts.Source = std::move(source);
    Facts.Destination = u"/backup/" + Facts.Source.substr(Facts.Source.rfind(u'/') + 1);
    Facts.StartDateText = u"20260101";
    Facts.StartTimeText = u"000000";
    Facts.EndDateText = DayText(first + days - 1);
    Facts.EndTimeText = u"235959";
    Facts.Started = first + days - 1 + 0.25;
    Facts.Ended = Facts.Started + 0.01;
    Facts.DurationSeconds = 864;
    Facts.Outcome = outcome;
    Facts.Record = &Record;
  }

  // A day of 24 hourly recordings of about 46 MB each.
  void AddDay(std::size_t channel, platform::TDateTime day, std::int32_t failed = 0, std::int64_t bytes = 0) {
    TDayRecord entry;
    entry.Day = day;
    entry.Counts.SourceFiles = 24;
    entry.Counts.SourceBytes = bytes > 0 ? bytes : 1'105'920'000 + static_cast<std::int64_t>(channel) * 4096;
    entry.Counts.Copied = 24 - failed;
    entry.Counts.BytesCopied = entry.Counts.SourceBytes;
    entry.Counts.Failed = failed;
    entry.Partial = day == platform::DateOf(Facts.Started);
    Record.AddDay(channel, entry);
    Facts.Totals.SourceFiles += 24;
    Facts.Totals.SourceBytes += entry.Counts.SourceBytes;
    Facts.Totals.BytesCopied += entry.Counts.BytesCopied;
    Facts.Totals.Copied += 24 - failed;
    Facts.Totals.Failed += failed;
  }
};

TEST_F(ReportPage, AYearOf64ChannelsStaysLight) {
  TRecordRun run(u"/mnt/recorder-year", 365);
  const platform::TDateTime first = platform::EncodeDate(2026, 1, 1);
  for (int c = 0; c < 64; ++c) {
    const std::size_t channel =
        run.Record.AddChannel(u"Chan" + std::u16string(c < 9 ? u"0" : u"") + platform::IntToStr(c + 1));
    for (int d = 0; d < 365; ++d) {
      // Channel 5 was off for a week in March.
      if (c == 4 && d >= 70 && d < 77)
        run.Record.AddMissing(channel, first + d);
      else
        run.AddDay(channel, first + d);
    }
  }
  run.Record.Finish();
  const std::string page = engine::ReportPage(run.Facts);
  Keep("year.html", page);
  EXPECT_LT(page.size(), 1u << 20) << "a year of 64 channels weighs " << page.size() << " bytes";
  const std::map<std::string, std::string> cells = Cells(page);
  EXPECT_EQ(cells.size(), 64u * 365u);
  EXPECT_EQ(cells.at("Chan05 20260312"), "m");
  EXPECT_EQ(cells.at("Chan64 20261231"), "t");
}

TEST_F(ReportPage, TextFromTheRunIsNeverMarkup) {
  TRecordRun run(u"/mnt/<b>rec & \"co\"", 3);
  const std::size_t channel = run.Record.AddChannel(u"<script>alert('x')</script>\x01\x7F\u0085");
  for (int d = 0; d < 3; ++d) run.AddDay(channel, platform::EncodeDate(2026, 1, 1) + d);
  run.Record.Finish();
  const std::string page = engine::ReportPage(run.Facts);
  Keep("escaped.html", page);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;\u2401\u2421\uFFFD"),
            std::string::npos);
  EXPECT_NE(page.find("/mnt/&lt;b&gt;rec &amp; &quot;co&quot;"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  EXPECT_EQ(Cells(page).size(), 3u);
}

// Twenty recorders' reports, a few with problems, and files that are no
// report this program can read.
TEST(ReportPageOverview, RecordersThatNeedALookFirst) {
  std::vector<engine::TReportSource> sources;
  std::vector<std::string> healthy;
  for (int r = 1; r <= 20; ++r) {
    const std::u16string name = u"/mnt/recorder" + platform::IntToStr(r);
    TRecordRun run(name, 14);
    const platform::TDateTime first = platform::EncodeDate(2026, 1, 1);
    for (int c = 0; c < 4; ++c) {
      const std::size_t channel = run.Record.AddChannel(u"Chan" + platform::IntToStr(c + 1));
      for (int d = 0; d < 14; ++d) {
        if (r == 7 && c == 2 && d >= 5 && d < 8)
          run.Record.AddMissing(channel, first + d);  // a gap
        else if (r == 12 && c == 0 && d == 9)
          run.AddDay(channel, first + d, 2);  // two failed files
        else if (r == 15 && c == 3 && d == 4)
          run.AddDay(channel, first + d, 0, 1000);  // far smaller than usual
        else
          run.AddDay(channel, first + d);
      }
    }
    if (r == 12) run.Facts.Outcome = TRunOutcome::kCompletedWithErrors;
    run.Record.Finish();
    const std::string json = engine::ReportJson(run.Facts);
    const std::string file = "recorder" + std::to_string(r) + ".json";
    Keep(file, json);
    sources.push_back({platform::FromNative(file), json, {}});
  }
  std::string future = sources[0].Content;
  future.replace(future.find("\"version\": 1"), 12, "\"version\": 2");
  Keep("future.json", future);
  sources.push_back({u"future.json", future, {}});
  sources.push_back({u"notes.json", "{\"hello\": 1}", {}});
  sources.push_back({u"gone.json", "", u"cannot read it (No such file or directory)"});

  const engine::TOverview overview = engine::OverviewPage(sources);
  Keep("overview.html", overview.Page);
  EXPECT_EQ(
      overview.Unreadable,
      (std::vector<std::u16string>{
          u"future.json: a report of version 2, newer than this program reads (version 1): make the "
          u"overview with the newer Tarnivox Backup",
          u"notes.json: not a Tarnivox Backup report (it has no \"format\": \"Tarnivox Backup report\")",
          u"gone.json: cannot read it (No such file or directory)"}));
  // The blocks in the order a person should look at them.
  std::vector<std::string> order;
  static const std::regex block("<section class=\"recorder [a-z]+\" id=\"r[0-9]+\">\n<h2>([^<]*)</h2>");
  for (auto b = std::sregex_iterator(overview.Page.begin(), overview.Page.end(), block);
       b != std::sregex_iterator(); ++b)
    order.push_back((*b)[1]);
  ASSERT_EQ(order.size(), 23u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
            (std::vector<std::string>{"future.json", "notes.json", "gone.json", "/mnt/recorder12",
                                      "/mnt/recorder7", "/mnt/recorder15"}));
  EXPECT_EQ(order[6], "/mnt/recorder1") << "the rest in the order given";
  EXPECT_EQ(Headline(overview.Page), "6 recorders need a look, of 23");
}

TEST(ReportPageName, TheExtensionChooses) {
  EXPECT_TRUE(engine::IsReportPageName(u"/var/log/report.html"));
  EXPECT_TRUE(engine::IsReportPageName(u"C:\\Reports\\NIGHT.HTM"));
  EXPECT_FALSE(engine::IsReportPageName(u"report.json"));
  EXPECT_FALSE(engine::IsReportPageName(u"report.html.json"));
  EXPECT_FALSE(engine::IsReportPageName(u".html"));
}

}  // namespace
