/*
 * Turns a finished run's request and result into at most one log entry, which the caller must
 * write. The outcome picks the entry's kind; the text holds the paths and then either the counts
 * or the reason nothing ran.
 */
#include "engine/RunEvent.h"

#include "platform/Text.h"

namespace engine {
namespace {

using platform::IntToStr;
using platform::TSystemLogEvent;

// The counts under the log's own names, so that the entry reads as the
// log's summary does.
std::u16string Summary(const TBackupRequest& request, const TBackupResult& result) {
  // LogName turns control characters into '?', so a line feed inside a path cannot start a line of
  // its own.
  std::u16string text = u"Source: " + LogName(request.SourcePath) + u"\nDestination: " +
                        LogName(request.DestinationPath) + u"\n";
  if (!request.LogFileName.empty()) text += u"Log File: " + LogName(request.LogFileName) + u"\n";
  text += u"Directories: " + IntToStr(result.Directories) + u", Files Copied: " +
          IntToStr(result.FilesCopied) + u", Files Skipped: " + IntToStr(result.FilesSkipped) +
          u", Dir. Errors: " + IntToStr(result.DirErrors) + u", File Errors: " + IntToStr(result.FileErrors);
  if (result.OutputErrors > 0) text += u", Output Errors: " + IntToStr(result.OutputErrors);
  // A preview gets the same event kinds as a real backup; only this line tells them apart.
  if (result.Preview) text += u"\nOnly listed: nothing was copied.";
  return text;
}

}  // namespace

std::optional<TRunEvent> EndOfRunEvent(const TBackupRequest& request, const TBackupResult& result,
                                       bool exitCodeAsked) {
  const bool watched = exitCodeAsked || !request.MetricsFileName.empty();
  switch (result.Outcome) {
    case TRunOutcome::kNotRun:
      return TRunEvent{TSystemLogEvent::kRunNotRun,
                       u"Source: " + LogName(request.SourcePath) + u"\nDestination: " +
                           LogName(request.DestinationPath) + u"\n" + LogName(result.NotRunReason)};
    case TRunOutcome::kCompletedWithErrors:
      return TRunEvent{TSystemLogEvent::kRunCompletedWithErrors, Summary(request, result)};
    case TRunOutcome::kCancelled: return TRunEvent{TSystemLogEvent::kRunStopped, Summary(request, result)};
    // Only this outcome reaches the test of watched below. A new outcome without its own case
    // would also land there and be logged as completed.
    case TRunOutcome::kCompleted: break;
  }
  if (!watched) return std::nullopt;
  return TRunEvent{TSystemLogEvent::kRunCompleted, Summary(request, result)};
}

}  // namespace engine
