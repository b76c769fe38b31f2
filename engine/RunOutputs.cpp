// What a run leaves beside its log when asked: its report and its metrics,
// each written in one step at the run's end.

#include <chrono>

#include "engine/TCopyFiles.h"
#include "platform/FileSystem.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"

namespace engine {

namespace {

// A metrics file is a few dozen lines; what is larger is not one of ours.
constexpr std::size_t kMetricsLimit = 1 << 16;

}  // namespace

TRunOutcome TCopyFilesThread::Outcome() const {
  if (!NotRunReason.empty()) return TRunOutcome::kNotRun;
  if (CancelRequested.load()) return TRunOutcome::kCancelled;
  if (FileErrors > 0 || DirErrors > 0 || OutputErrors > 0) return TRunOutcome::kCompletedWithErrors;
  return TRunOutcome::kCompleted;
}

TRunCounts TCopyFilesThread::Counts() const {
  return {SourceFiles, SourceBytes, FilesCopied, BytesCopied, FilesSkipped, FileErrors, DirErrors};
}

void TCopyFilesThread::WriteRunOutputs(double durationSeconds) {
  if (ReportFileName.empty() && MetricsFileName.empty()) return;
  record_.Finish();
  TRunFacts facts;
  facts.Source = SourcePath;
  facts.Destination = DestinationPath;
  facts.StartDateText = StartDateText;
  facts.StartTimeText = StartTimeText;
  facts.EndDateText = EndDateText;
  facts.EndTimeText = EndTimeText;
  facts.CatchUp = CatchUp;
  facts.Preview = Preview;
  facts.Started = StartedAt;
  facts.Ended = CompletedAt;
  facts.DurationSeconds = durationSeconds;
  facts.EndedUnixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  facts.NotRunReason = NotRunReason;
  facts.Folders = DestFolders.Count();
  facts.Totals = Counts();
  facts.Record = &record_;

  // The report first: the metrics are what a monitoring system watches, so
  // they must show a report that could not be written. Metrics that cannot
  // be written show there anyway, as a last run that grows old.
  if (!ReportFileName.empty()) {
    facts.Outcome = Outcome();
    WriteRunOutput(ReportFileName, ReportJson(facts), u"Report");
  }
  if (!MetricsFileName.empty()) {
    if (Preview) {
      // A monitoring system would take its counts for a night's backup.
      WriteLog(u"Metrics: not written by a preview", true, false);
      return;
    }
    std::string previous;
    const bool hadPrevious = platform::ReadSmallFile(MetricsFileName, kMetricsLimit, previous);
    facts.Outcome = Outcome();
    WriteRunOutput(MetricsFileName,
                   MetricsText(facts, hadPrevious ? std::optional<std::string_view>(previous) : std::nullopt),
                   u"Metrics");
  }
}

bool TCopyFilesThread::WriteRunOutput(const std::u16string& path, const std::string& content,
                                      std::u16string_view what) {
  if (platform::ReplaceSmallFile(path, content)) {
    WriteLog(std::u16string(what) + u": written to " + LogName(path), true, false);
    return true;
  }
  ++OutputErrors;
  const std::u16string line = std::u16string(what) + u": cannot write " + LogName(path) + u" (" +
                              platform::SysErrorMessage(platform::GetLastError()) + u")";
  WriteLog(u"* " + line, true, false);
  ShowNotice(line, true);
  return false;
}

}  // namespace engine
