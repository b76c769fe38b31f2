// Whether a run's looks are made on threads follows what the walk measures:
// threads only where looks wait and the walk then takes less time per entry,
// found again when the conditions change.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/LookAhead.h"

namespace {

using namespace std::chrono_literals;
using engine::TLookAheadPace;
using TDuration = TLookAheadPace::TDuration;

// What a destination costs: how long each look takes, and how long the walk
// takes per entry without and with threads.
struct TWorld {
  TDuration look;
  TDuration withoutThreads;
  TDuration withThreads;
};

// Walks the entries through the pace; returns the share made on threads.
double ShareOnThreads(TLookAheadPace& pace, const TWorld& world, int entries) {
  int onThreads = 0;
  for (int i = 0; i < entries; ++i) {
    const bool threads = pace.Threads();
    onThreads += threads;
    pace.NoteLook(world.look);
    pace.NoteEntry(threads ? world.withThreads : world.withoutThreads);
  }
  return static_cast<double>(onThreads) / entries;
}

struct TPaceCase {
  const char* name;
  TWorld world;
  double atLeast;  // share of the entries on threads
  double atMost;
};
void PrintTo(const TPaceCase& c, std::ostream* os) { *os << c.name; }

class LookAheadPace : public ::testing::TestWithParam<TPaceCase> {};

TEST_P(LookAheadPace, ChoosesThreadsOnlyWhereTheyPay) {
  const TPaceCase& c = GetParam();
  TLookAheadPace pace;
  const double share = ShareOnThreads(pace, c.world, 100000);
  EXPECT_GE(share, c.atLeast);
  EXPECT_LE(share, c.atMost);
}

INSTANTIATE_TEST_SUITE_P(Worlds, LookAheadPace,
                         ::testing::Values(
                             // A warm local disk: looks never wait, so threads are never tried.
                             TPaceCase{"WarmDisk", {3us, 5us, 25us}, 0.0, 0.0},
                             // A share: every call waits, and four threads take a quarter of the time.
                             TPaceCase{"Share", {3ms, 3ms, 800us}, 0.9, 1.0},
                             // Looks wait, but on one another (or on the processor): threads only
                             // add hand-overs, and are tried ever less often.
                             TPaceCase{"WaitsThatDoNotOverlap", {200us, 30us, 40us}, 0.0, 0.1},
                             // Threads that save too little are not worth their processor time.
                             TPaceCase{"ThreadsSaveLittle", {200us, 100us, 90us}, 0.0, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LookAheadPaceChanges, FollowsTheDestinationWhenItChanges) {
  TLookAheadPace pace;
  const TWorld share{3ms, 3ms, 800us};
  const TWorld warm{3us, 5us, 25us};
  const TWorld losing{200us, 30us, 40us};

  ShareOnThreads(pace, share, 2000);
  EXPECT_TRUE(pace.Threads()) << "a share's waits overlap on threads";
  // The share's cache is warm now: the walk tries without threads and stays.
  EXPECT_LT(ShareOnThreads(pace, warm, 200000), 0.5);
  EXPECT_FALSE(pace.Threads());
  // Threads lost where they were tried; they are still tried again, and won
  // back where they pay.
  ShareOnThreads(pace, losing, 20000);
  ShareOnThreads(pace, share, 2000);
  EXPECT_TRUE(pace.Threads());
}

}  // namespace
