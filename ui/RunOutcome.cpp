#include "ui/RunOutcome.h"

#include "engine/TCopyFiles.h"
#include "platform/Text.h"

namespace ui {

TRunEnding OutcomeOf(const engine::TCopyFilesThread& job) {
  return {job.Preview,
          job.CancelRequested.load(),
          job.NotRunReason,
          job.FilesCopied,
          job.FilesSkipped,
          job.FileErrors + job.DirErrors + job.OutputErrors,
          !job.LogFileName.empty()};
}

std::u16string OutcomeText(const TRunEnding& outcome) {
  const std::u16string seeTheLog = outcome.Logged ? u" (see the log)" : u"";
  // The reason as the log has it: one line, whatever the path in it holds.
  if (!outcome.NotRunReason.empty())
    return u"Not run: " + engine::TCopyFilesThread::LogName(outcome.NotRunReason) + seeTheLog;
  std::u16string text = outcome.Preview ? (outcome.Stopped ? u"Preview stopped: " : u"Preview completed: ")
                                        : (outcome.Stopped ? u"Stopped: " : u"Completed: ");
  text += platform::IntToStr(outcome.Copied) + (outcome.Preview ? u" would be copied, " : u" copied, ") +
          platform::IntToStr(outcome.Skipped) + u" skipped";
  if (outcome.Errors > 0)
    text += u", " + platform::IntToStr(outcome.Errors) + (outcome.Errors == 1 ? u" error" : u" errors") +
            seeTheLog;
  return text;
}

}  // namespace ui
