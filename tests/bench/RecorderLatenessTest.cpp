// The recorder simulator's figures: when a block is due, the 99.9th
// percentile, and which blocks a 100 ms buffer would not survive.

#include "bench/RecorderLateness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using bench::TNanoseconds;

constexpr TNanoseconds kPeriod = 20ms;
constexpr TNanoseconds kBuffer = 100ms;

TEST(RecorderLateness, BlockIsDueWhenItsAudioIsCompleteAndEarlyWritesAreOnTime) {
  EXPECT_EQ(bench::BlockReady(5s, 0, kPeriod), 5020ms);
  EXPECT_EQ(bench::BlockReady(5s, 49, kPeriod), 6s);
  EXPECT_EQ(bench::Lateness(6s, 6s + 3ms), 3ms);
  EXPECT_EQ(bench::Lateness(6s, 6s - 1ms), 0ms) << "a clock step back is not negative lateness";
}

struct PercentileCase {
  const char* rule;
  int count;  // values 1..count ms, given in reverse
  TNanoseconds expected;
};

void PrintTo(const PercentileCase& row, std::ostream* out) { *out << row.rule; }

class RecorderPercentile : public testing::TestWithParam<PercentileCase> {};

TEST_P(RecorderPercentile, IsTheNearestRank) {
  const PercentileCase& row = GetParam();
  std::vector<TNanoseconds> values;
  for (int i = row.count; i >= 1; --i) values.push_back(i * 1ms);
  EXPECT_EQ(bench::Summarize(values, kBuffer).P999, row.expected);
}

const PercentileCase kPercentileCases[] = {
    {"none: zero", 0, 0ms},
    {"one value is its own percentile", 1, 1ms},
    {"fewer than a thousand: the largest", 999, 999ms},
    {"a thousand: the second largest is rank 999", 1000, 999ms},
    {"one over a thousand rounds the rank up", 1001, 1000ms},
    {"ten thousand: rank 9990", 10000, 9990ms},
};

INSTANTIATE_TEST_SUITE_P(Table, RecorderPercentile, testing::ValuesIn(kPercentileCases));

// A write that stalls holds up the blocks after it, which are then written
// one after the other as soon as each is due or the one before is done.
std::vector<TNanoseconds> LatenessWithStall(int blocks, int stalledBlock, TNanoseconds stall) {
  std::vector<TNanoseconds> lateness;
  TNanoseconds finished{};
  for (int k = 0; k < blocks; ++k) {
    const TNanoseconds ready = bench::BlockReady(0s, k, kPeriod);
    finished = std::max(ready, finished) + (k == stalledBlock ? stall : 0ms);
    lateness.push_back(bench::Lateness(ready, finished));
  }
  return lateness;
}

TEST(RecorderLateness, StallCountsOnlyTheBlocksLaterThanTheBuffer) {
  // 150 ms: blocks late by 150, 130 and 110 ms are lost, 90 ms survives.
  const bench::TLatenessSummary stall = bench::Summarize(LatenessWithStall(100, 10, 150ms), kBuffer);
  EXPECT_EQ(stall.Blocks, 100U);
  EXPECT_EQ(stall.Max, 150ms);
  EXPECT_EQ(stall.OverBuffer, 3U);
  // 120 ms: the block late by exactly the buffer's length still fits.
  EXPECT_EQ(bench::Summarize(LatenessWithStall(100, 10, 120ms), kBuffer).OverBuffer, 1U);
  EXPECT_EQ(bench::Summarize(LatenessWithStall(100, 10, 100ms), kBuffer).OverBuffer, 0U);
}

}  // namespace
