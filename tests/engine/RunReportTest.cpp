// A run's report and metrics: each channel's days with what was found and
// done, the days that look wrong, the outcome; written in one step, and a
// report or metrics file that cannot be written never costs the backup.
//
// With TARNIVOX_REPORT_SAMPLES set to a folder, the reports made here are
// also kept there, for the schema check that runs after these tests.

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "BackupFixture.h"

namespace {

using TJson = nlohmann::json;

class RunReport : public BackupFixture {
 protected:
  fs::path ReportPath() const { return Root() / "out" / "report.json"; }
  fs::path MetricsPath() const { return Root() / "out" / "backup.prom"; }

  JobSetup ReportJob() const {
    JobSetup job = DefaultJob();
    job.Range = MakeRange("20241224", "20241231");
    job.ReportFileName = Wide(ReportPath());
    job.MetricsFileName = Wide(MetricsPath());
    fs::create_directories(ReportPath().parent_path());
    return job;
  }

  TJson Report(const std::string& sampleName) const {
    const std::string text = ReadFile(ReportPath());
    if (const char* samples = std::getenv("TARNIVOX_REPORT_SAMPLES")) {
      fs::create_directories(samples);
      fs::copy_file(ReportPath(), fs::path(samples) / (sampleName + ".json"),
                    fs::copy_options::overwrite_existing);
    }
    return TJson::parse(text);
  }

  // The value of the metric whose line begins with the name and, when
  // given, a label text; empty when there is none.
  std::string Metric(const std::string& name, const std::string& label = "") const {
    const std::string text = ReadFile(MetricsPath());
    std::size_t at = 0;
    while ((at = text.find(name + '{', at)) != std::string::npos) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      at = end;
      if (!label.empty() && line.find(label) == std::string::npos) continue;
      return line.substr(line.rfind(' ') + 1);
    }
    return "";
  }
};

// Chan1 records every day but one, and one of its days holds a few seconds
// only; Chan2 began on the range's last whole day.
TEST_F(RunReport, EachChannelsDaysWithTheMissingAndTheSmallFlagged) {
  const platform::TFileTime time = LocalTime(2024, 12, 20, 10, 0, 0);
  for (const char* day :
       {"20241224", "20241225", "20241226", "20241228", "20241229", "20241230", "20241231"}) {
    const std::size_t size = std::string(day) == "20241226" ? 100 : 4000;
    MakeFile(Source() / "Chan1" / day / "090000.wav", size, time);
    MakeFile(Source() / "Chan1" / day / "100000.wav", size, time);
  }
  MakeFile(Source() / "Chan1" / "20241225" / "index.xml", 7, time);
  MakeFile(Dest() / "Chan1" / "20241229" / "090000.wav", 4000, time);  // up to date
  MakeFile(Source() / "Chan2" / "20241230" / "090000.wav", 500, time);

  const RunResult run = Run(ReportJob());
  ASSERT_EQ(run.FilesCopied, 15);
  EXPECT_EQ(run.Outcome, TRunOutcome::kCompleted);
  const TJson report = Report("complete");

  EXPECT_EQ(report["outcome"], "completed");
  EXPECT_EQ(report["source"], Narrow(Wide(Source())));
  EXPECT_EQ(report["range"]["startDate"], "20241224");
  EXPECT_EQ(report["range"]["endDate"], "20241231");
  EXPECT_EQ(report["started"], "2024-12-31T14:03:07");
  EXPECT_EQ(report["totals"]["filesCopied"], 15);
  EXPECT_EQ(report["totals"]["filesSkipped"], 1);
  EXPECT_EQ(report["totals"]["sourceFiles"], 15);
  EXPECT_EQ(report["totals"]["bytesCopied"], 5 * 8000 + 4000 + 200 + 7 + 500);
  EXPECT_EQ(report["totals"]["daysMissing"], 1 + 7);
  EXPECT_EQ(report["totals"]["daysSmall"], 1);

  ASSERT_EQ(report["channels"].size(), 2u);
  const TJson& chan1 =
      report["channels"][0]["name"] == "Chan1" ? report["channels"][0] : report["channels"][1];
  const TJson& chan2 =
      report["channels"][0]["name"] == "Chan1" ? report["channels"][1] : report["channels"][0];
  EXPECT_EQ(chan1["medianBytes"], 8000);
  ASSERT_EQ(chan1["days"].size(), 7u);
  for (const TJson& day : chan1["days"]) {
    SCOPED_TRACE(day.dump());
    EXPECT_EQ(day["small"], day["day"] == "20241226");
    EXPECT_EQ(day["partial"], day["day"] == "20241231") << "the run's own day is still being recorded";
    EXPECT_EQ(day["sourceFiles"], 2);
    if (day["day"] == "20241229") {
      EXPECT_EQ(day["filesCopied"], 1);
      EXPECT_EQ(day["filesSkipped"], 1);
      EXPECT_EQ(day["bytesCopied"], 4000);
    }
  }
  EXPECT_EQ(chan1["missingDays"], TJson::parse(R"([{"first":"20241227","last":"20241227","days":1}])"));
  EXPECT_EQ(chan2["medianBytes"], nullptr) << "one day tells nothing of what is usual";
  EXPECT_EQ(chan2["missingDays"], TJson::parse(R"([{"first":"20241224","last":"20241229","days":6},
                                                  {"first":"20241231","last":"20241231","days":1}])"));

  EXPECT_NE(run.Log.find("Report: written to " + Narrow(Wide(ReportPath()))), std::string::npos) << run.Log;
  EXPECT_EQ(Metric("tarnivox_backup_files_copied"), "15");
  EXPECT_EQ(Metric("tarnivox_backup_missing_day_folders"), "8");
  EXPECT_EQ(Metric("tarnivox_backup_small_day_folders"), "1");
  EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"completed\""), "1");
  EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"cancelled\""), "0");
  EXPECT_EQ(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"),
            Metric("tarnivox_backup_last_run_timestamp_seconds"));
}

// A backup that never completed has the series all the same, at 0, so that
// the README's alert on its age fires: a missing series never alerts.
TEST_F(RunReport, AFirstRunThatFailsShowsNoCompleteRunAsZero) {
  JobSetup job = ReportJob();
  fs::remove_all(Source());  // not run
  EXPECT_EQ(Run(job).Outcome, TRunOutcome::kNotRun);
  EXPECT_EQ(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"), "0");
  // The README's rule: time() - series > 36 * 3600.
  const double age = static_cast<double>(std::time(nullptr)) -
                     std::stod(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"));
  EXPECT_GT(age, 36 * 3600);

  // A previous file that is not ours, or has no such line, knows no run.
  std::ofstream(MetricsPath(), std::ios::binary) << "tarnivox_backup_last_complete_run_timestamp_seconds x\n";
  EXPECT_EQ(Run(job).Outcome, TRunOutcome::kNotRun);
  EXPECT_EQ(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"), "0");
}

// The time of the last complete run outlives the runs that were not; the
// outcome of each is its own.
TEST_F(RunReport, OutcomesOfRunsThatDidNotComplete) {
  MakeFile(Source() / "Chan1" / "20241230" / "090000.wav", 10, LocalTime(2024, 12, 30, 9, 0, 0));
  JobSetup job = ReportJob();
  Run(job);
  std::string lastComplete = Metric("tarnivox_backup_last_complete_run_timestamp_seconds");
  ASSERT_NE(lastComplete, "");
  // A second later by the system's clock, which the metrics' times follow.
  const std::string firstRunEnd = Metric("tarnivox_backup_last_run_timestamp_seconds");
  while (std::to_string(std::time(nullptr)) == firstRunEnd) platform::CheckSynchronize(50);

  job.CancelBeforeStart = true;
  EXPECT_EQ(Run(job).Outcome, TRunOutcome::kCancelled);
  EXPECT_EQ(Report("cancelled")["outcome"], "cancelled");
  EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"cancelled\""), "1");
  EXPECT_EQ(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"), lastComplete);
  EXPECT_NE(Metric("tarnivox_backup_last_run_timestamp_seconds"), lastComplete);

  job.CancelBeforeStart = false;
  fs::rename(Source(), Root() / "away");  // the recorder's share is down
  const RunResult notRun = Run(job);
  fs::rename(Root() / "away", Source());
  EXPECT_EQ(notRun.Outcome, TRunOutcome::kNotRun);
  const TJson report = Report("not-run");
  EXPECT_EQ(report["outcome"], "not run");
  EXPECT_EQ(report["notRunReason"], Narrow(notRun.NotRunReason));
  EXPECT_EQ(report["channels"], TJson::array());
  EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"not_run\""), "1");
  EXPECT_EQ(Metric("tarnivox_backup_last_complete_run_timestamp_seconds"), lastComplete);

  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 10, LocalTime(2024, 12, 30, 10, 0, 0));
  job.Preview = true;
  const RunResult preview = Run(job);
  const TJson previewReport = Report("preview");
  EXPECT_EQ(previewReport["preview"], true);
  EXPECT_EQ(previewReport["totals"]["filesCopied"], 1) << "what the backup would copy";
  EXPECT_NE(preview.Log.find("Metrics: not written by a preview"), std::string::npos) << preview.Log;
  EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"not_run\""), "1")
      << "the metrics are the last backup's";
}

// Where the report or the metrics cannot go, the backup still runs; the
// failure is in the log and among the notices, and makes the run one with
// errors.
TEST_F(RunReport, AnOutputThatCannotBeWrittenIsAnErrorNotALoss) {
  MakeFile(Source() / "Chan1" / "20241230" / "090000.wav", 10, LocalTime(2024, 12, 30, 9, 0, 0));
  MakeFolder(Root() / "a folder");
  struct Row {
    const char* Case;
    fs::path Report;
  } rows[] = {
      {"the folder is missing", Root() / "no such folder" / "report.json"},
      {"the name is a folder", Root() / "a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    fs::remove_all(Dest());
    JobSetup job = ReportJob();
    job.ReportFileName = Wide(row.Report);
    const RunResult run = Run(job);
    EXPECT_EQ(run.FilesCopied, 1);
    EXPECT_TRUE(fs::exists(Dest() / "Chan1" / "20241230" / "090000.wav"));
    EXPECT_EQ(run.Outcome, TRunOutcome::kCompletedWithErrors);
    const std::string line = "Report: cannot write " + Narrow(Wide(row.Report)) + " (";
    EXPECT_NE(run.Log.find("* " + line), std::string::npos) << run.Log;
    ASSERT_EQ(run.Notices.size(), 1u);
    EXPECT_TRUE(run.Notices[0].Failure);
    EXPECT_EQ(Narrow(run.Notices[0].Text).rfind(line, 0), 0u) << Narrow(run.Notices[0].Text);
    EXPECT_TRUE(fs::is_directory(Root() / "a folder"));
    EXPECT_EQ(Metric("tarnivox_backup_outcome", "outcome=\"completed_with_errors\""), "1")
        << "monitoring sees the report that was not written";
  }
}

// With /Verify the totals and the metrics tell what was read back and what
// rotted, so that monitoring sees it the night it is found; without it they
// do not carry those counts at all.
TEST_F(RunReport, VerifyCountsInTheTotalsAndTheMetrics) {
  const platform::TFileTime time = LocalTime(2024, 12, 20, 10, 0, 0);
  MakeFile(Source() / "Chan1" / "20241230" / "090000.wav", 400, time);
  MakeFile(Source() / "Chan1" / "20241231" / "090000.wav", 400, time);
  JobSetup job = ReportJob();
  job.Verify = true;
  Run(job);
  fs::remove_all(Source() / "Chan1" / "20241230");
  {
    std::ofstream rot(Dest() / "Chan1" / "20241230" / "090000.wav",
                      std::ios::in | std::ios::out | std::ios::binary);
    rot.put('!');
  }
  const RunResult run = Run(job);
  EXPECT_EQ(run.Outcome, TRunOutcome::kCompletedWithErrors);
  const TJson totals = Report("verified")["totals"];
  EXPECT_EQ(totals["filesVerified"], 1);
  EXPECT_EQ(totals["filesDiffered"], 0);
  EXPECT_EQ(totals["filesCorrupt"], 1);
  EXPECT_EQ(totals["filesMissing"], 0);
  EXPECT_EQ(totals["fileErrors"], 1);
  EXPECT_EQ(Metric("tarnivox_backup_files_verified"), "1");
  EXPECT_EQ(Metric("tarnivox_backup_files_differed"), "0");
  EXPECT_EQ(Metric("tarnivox_backup_files_corrupt"), "1");
  EXPECT_EQ(Metric("tarnivox_backup_files_missing"), "0");

  Run(ReportJob());
  EXPECT_FALSE(TJson::parse(ReadFile(ReportPath()))["totals"].contains("filesVerified"));
  EXPECT_EQ(Metric("tarnivox_backup_files_verified"), "");
}

}  // namespace
