// The system log's kinds of entry: the level each kind is written with, the
// kind a notice of a level is, and what a test's writer hears of both.

#include "platform/SystemLog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemLog, EachKindHasItsOwnIdAndTheLevelOfOneRule) {
  using E = TSystemLogEvent;
  using L = TSystemLogLevel;
  struct Row {
    E Event;
    int Id;
    L Level;
  };
  // Not run and errors: errors; a stop and warnings: warnings; the rest:
  // information, so that a monitor sees that a night ran.
  const Row rows[] = {
      {E::kRunCompleted, 1000, L::kInformation},
      {E::kRunCompletedWithErrors, 1001, L::kError},
      {E::kRunNotRun, 1002, L::kError},
      {E::kRunStopped, 1003, L::kWarning},
      {E::kNotice, 1100, L::kInformation},
      {E::kWarning, 1101, L::kWarning},
      {E::kError, 1102, L::kError},
  };
  ASSERT_EQ(std::size(rows), kSystemLogEvents.size()) << "a kind without a row";
  for (const Row& row : rows) {
    EXPECT_EQ(static_cast<int>(row.Event), row.Id);
    EXPECT_EQ(SystemLogLevel(row.Event), row.Level) << row.Id;
  }
  for (const L level : {L::kInformation, L::kWarning, L::kError})
    EXPECT_EQ(SystemLogLevel(SystemLogNotice(level)), level);
}

TEST(SystemLog, WriterHearsTheKindAndTheLevelOfBothCalls) {
  struct Entry {
    TSystemLogEvent Event;
    TSystemLogLevel Level;
    std::u16string Text;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  SetSystemLogEventWriter([&](TSystemLogEvent event, TSystemLogLevel level, std::u16string_view text) {
    entries.push_back({event, level, std::u16string(text)});
  });
  WriteSystemLog(TSystemLogEvent::kRunCompletedWithErrors, u"errors");
  WriteSystemLog(TSystemLogLevel::kWarning, u"Cannot create log file path!");
  SetSystemLogEventWriter({});
  EXPECT_EQ(entries,
            (std::vector<Entry>{
                {TSystemLogEvent::kRunCompletedWithErrors, TSystemLogLevel::kError, u"errors"},
                {TSystemLogEvent::kWarning, TSystemLogLevel::kWarning, u"Cannot create log file path!"},
            }));

  // The writer that hears the level alone, as the notices' tests use it.
  std::vector<TSystemLogLevel> levels;
  SetSystemLogWriter([&](TSystemLogLevel level, std::u16string_view) { levels.push_back(level); });
  WriteSystemLog(TSystemLogEvent::kRunNotRun, u"Source folder not found");
  WriteSystemLog(TSystemLogLevel::kInformation, u"waiting");
  SetSystemLogWriter({});
  EXPECT_EQ(levels, (std::vector<TSystemLogLevel>{TSystemLogLevel::kError, TSystemLogLevel::kInformation}));
}

}  // namespace
}  // namespace platform
