// What the window is given to show while a run goes on: the newest status
// text whenever it asks, never an older one after a newer, and the run's
// last text before its end.

#include <algorithm>

#include "BackupFixture.h"

namespace {

class Status : public BackupFixture {};

TEST_F(Status, ShownTextsFollowTheRunsOrderWithGapsAndEndWithItsLast) {
  for (const char* day : {"20241230", "20241231"}) {
    for (int i = 0; i < 500; ++i) {
      MakeFile(Source() / "Chan1" / day / (std::to_string(100000 + i) + ".wav"), 1,
               LocalTime(2024, 12, 30, 10, 0, 0));
    }
  }

  const RunResult result = Run(DefaultJob());

  ASSERT_EQ(result.FilesCopied, 1000);
  ASSERT_FALSE(result.Shown.empty());
  EXPECT_EQ(result.Shown.back(), result.Statuses.back());
  // Each text shown is found after the one shown before it.
  auto next = result.Statuses.begin();
  for (const std::u16string& shown : result.Shown) {
    next = std::find(next, result.Statuses.end(), shown);
    ASSERT_NE(next, result.Statuses.end()) << "shown out of order or never set: " << Narrow(shown);
    ++next;
  }
}

}  // namespace
