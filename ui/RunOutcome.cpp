#include "ui/RunOutcome.h"

#include "engine/Backup.h"
#include "platform/Text.h"

namespace ui {

TRunEnding OutcomeOf(const engine::TBackupResult& result) {
  return {result.Preview,      result.Outcome == engine::TRunOutcome::kCancelled,
          result.NotRunReason, result.FilesCopied,
          result.FilesSkipped, result.FileErrors + result.DirErrors + result.OutputErrors,
          result.Logged};
}

std::u16string OutcomeText(const TRunEnding& outcome) {
  const std::u16string seeTheLog = outcome.Logged ? u" (see the log)" : u"";
  // The reason as the log has it: one line, whatever the path in it holds.
  if (!outcome.NotRunReason.empty()) return u"Not run: " + engine::LogName(outcome.NotRunReason) + seeTheLog;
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
