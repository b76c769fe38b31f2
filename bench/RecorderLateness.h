#pragma once
// The recorder simulator's arithmetic: when each block of audio is due and
// what its lateness says about a recorder's buffer.
//
// Block k holds the audio captured from start + k * period to start +
// (k + 1) * period, so it can be written from the end of that span on: its
// lateness is how long after that its write finished. A write that finishes
// late delays the next ones, which then start as soon as it is done, so a
// stall shows as a run of late blocks, each later one less late, as a
// recorder's buffer drains. A recorder with a buffer of B loses audio once a
// block is later than B: the audio captured meanwhile no longer fits.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

using TNanoseconds = std::chrono::nanoseconds;

// When block k's audio is complete and may be written.
inline TNanoseconds BlockReady(TNanoseconds start, std::int64_t block, TNanoseconds period) {
  return start + (block + 1) * period;
}

inline TNanoseconds Lateness(TNanoseconds ready, TNanoseconds finished) {
  return std::max(finished - ready, TNanoseconds::zero());
}

struct TLatenessSummary {
  std::size_t Blocks = 0;
  TNanoseconds Max{};
  TNanoseconds P999{};         // the 99.9th percentile (nearest rank)
  std::size_t OverBuffer = 0;  // blocks later than the buffer survives
};

// The nearest-rank percentile: the smallest value that at least the given
// share of the values do not exceed (per mille, so 999 is the 99.9th).
inline TNanoseconds PercentilePerMille(std::vector<TNanoseconds> values, std::int64_t perMille) {
  if (values.empty()) return {};
  const auto count = static_cast<std::int64_t>(values.size());
  // ceil(count * perMille / 1000), in integers so that 1000 blocks give rank 999 exactly.
  const std::int64_t rank = std::clamp<std::int64_t>((count * perMille + 999) / 1000, 1, count);
  const auto at = values.begin() + (rank - 1);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

inline TLatenessSummary Summarize(const std::vector<TNanoseconds>& lateness, TNanoseconds buffer) {
  TLatenessSummary summary;
  summary.Blocks = lateness.size();
  if (lateness.empty()) return summary;
  summary.Max = *std::max_element(lateness.begin(), lateness.end());
  summary.P999 = PercentilePerMille(lateness, 999);
  summary.OverBuffer = static_cast<std::size_t>(
      std::count_if(lateness.begin(), lateness.end(), [&](TNanoseconds late) { return late > buffer; }));
  return summary;
}

}  // namespace bench
