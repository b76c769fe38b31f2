/*
 * Words a finished run's result for the status line in two steps. The engine's result is first
 * reduced to a plain TRunEnding, and the text is then built from those fields alone.
 */
#include "ui/RunOutcome.h"

#include "engine/Backup.h"
#include "platform/Text.h"

namespace ui {

namespace {

std::u16string Count(std::int32_t count, std::u16string_view one, std::u16string_view many) {
  return platform::IntToStr(count) + u" " + std::u16string(count == 1 ? one : many);
}

}  // namespace

TRunEnding OutcomeOf(const engine::TBackupResult& result) {
  TRunEnding ending;
  ending.Preview = result.Preview;
  ending.Stopped = result.Outcome == engine::TRunOutcome::kCancelled;
  ending.NotRunReason = result.NotRunReason;
  ending.Copied = result.FilesCopied;
  ending.Skipped = result.FilesSkipped;
  // A report or metrics failure counts here too, so a run that copied every file can still end
  // with "1 error".
  ending.Errors = result.FileErrors + result.OutputErrors;
  ending.FolderErrors = result.DirErrors;
  ending.Logged = result.Logged;
  ending.LogFailed = result.LogFailed;
  return ending;
}

// A reason for not running wins over everything else: counts, a stop and LogFailed are then left
// out.
std::u16string OutcomeText(const TRunEnding& outcome) {
  const std::u16string seeTheLog = outcome.Logged ? u" (see the log)" : u"";
  // The reason as the log has it: one line, whatever the path in it holds.
  if (!outcome.NotRunReason.empty()) return u"Not run: " + engine::LogName(outcome.NotRunReason) + seeTheLog;
  std::u16string text = outcome.Preview ? (outcome.Stopped ? u"Preview stopped: " : u"Preview completed: ")
                                        : (outcome.Stopped ? u"Stopped: " : u"Completed: ");
  text += platform::IntToStr(outcome.Copied) + (outcome.Preview ? u" would be copied, " : u" copied, ") +
          platform::IntToStr(outcome.Skipped) + u" skipped";
  // "file" is added only to set these apart from folder errors: 1 and 3 give ", 1 file error, 3
  // folder errors", 1 and 0 just ", 1 error".
  if (outcome.Errors > 0 && outcome.FolderErrors > 0)
    text += u", " + Count(outcome.Errors, u"file error", u"file errors");
  else if (outcome.Errors > 0)
    text += u", " + Count(outcome.Errors, u"error", u"errors");
  if (outcome.FolderErrors > 0)
    text += u", " + Count(outcome.FolderErrors, u"folder error", u"folder errors");
  if (outcome.Errors > 0 || outcome.FolderErrors > 0) text += seeTheLog;
  if (outcome.LogFailed) text += u"; the log could not be written";
  return text;
}

}  // namespace ui
