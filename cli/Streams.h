#pragma once
// Where an unattended run speaks, since nobody watches it: standard error
// and the system's log for what a person must learn, standard output for
// the one verdict line. Each line begins with the program's name, as a
// scheduler's mail or journal shows it, and stays one line.

#include <string>

#include "engine/Backup.h"

namespace cli {

// One line on standard output, or on standard error.
void ToStandardOutput(const std::u16string& text);
void ToStandardError(const std::u16string& text);

// The error box's text: the message with a full stop appended only when its
// last character has a code above that of ".".
std::u16string ErrorBoxText(const std::u16string& message);

// The text as it stands, on standard output (the help).
void PrintText(const std::u16string& text);

// What a window would show in a box (plain, or the error box): to standard
// error, to the system's log and, while a run has one open, to the run log.
class TMessages {
 public:
  // The run log of the run in progress; empty when none is open.
  void SetOpenRunLog(std::u16string logFile) { openRunLog_ = std::move(logFile); }
  void Show(const std::u16string& text);
  // With the error box's full stop.
  void ShowError(const std::u16string& message);

 private:
  void ToRunLog(const std::u16string& text) const;
  std::u16string openRunLog_;
};

// What the run itself tells (a wait, a run that could not run): to standard
// error and the system's log; the run log has it already. Any thread.
class TNoticeObserver final : public engine::TBackupObserver {
 public:
  void StatusChanged(const std::u16string&) override {}
  void Notice(const std::u16string& text, engine::TNoticeKind kind) override;
};

}  // namespace cli
