// The record of a run's days, and what is judged from it.

#include "engine/RunRecord.h"

#include <algorithm>
#include <utility>

namespace engine {

// Gathers a run's days channel by channel, then derives each channel's median size and marks the
// days far below it. The index AddChannel returns is used unchecked by the day calls. Finish has
// to follow the last AddDay, since it sets the flags DaysSmall counts; DaysMissing works without
// it.
TRunCounts TRunCounts::operator-(const TRunCounts& before) const {
  return {SourceFiles - before.SourceFiles,  SourceBytes - before.SourceBytes, Copied - before.Copied,
          BytesCopied - before.BytesCopied,  Skipped - before.Skipped,         Failed - before.Failed,
          FolderErrors - before.FolderErrors};
}

std::size_t TRunRecord::AddChannel(std::u16string name) {
  channels_.push_back(TChannelRecord{std::move(name), {}, {}, 0});
  return channels_.size() - 1;
}

void TRunRecord::AddDay(std::size_t channel, const TDayRecord& day) {
  channels_[channel].Days.push_back(day);
}

void TRunRecord::AddMissing(std::size_t channel, platform::TDateTime day) {
  // Kept as runs of days: a range of years over a channel that began last
  // week costs a few entries, not thousands.
  std::vector<TMissingDays>& missing = channels_[channel].Missing;
  // Days 10, 11, 12 give one entry, 10 to 12; day 14 then opens another. Only the last entry is
  // compared, so days must come in rising order.
  if (!missing.empty() && missing.back().Last + 1 == day)
    missing.back().Last = day;
  else
    missing.push_back({day, day});
}

void TRunRecord::Finish() {
  for (TChannelRecord& channel : channels_) {
    std::vector<std::int64_t> whole;
    for (const TDayRecord& day : channel.Days)
      if (!day.Partial) whole.push_back(day.Counts.SourceBytes);
    channel.MedianBytes = 0;
    if (whole.size() < kDaysForMedian) continue;
    // With an even count this is the upper middle: of four days, the third smallest.
    const auto middle = whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2);
    std::nth_element(whole.begin(), middle, whole.end());
    channel.MedianBytes = *middle;
    // Multiplying avoids a rounded division: with a median of 1000, 249 bytes is small (996) and
    // 250 is not.
    for (TDayRecord& day : channel.Days)
      day.Small = !day.Partial && day.Counts.SourceBytes * kSmallDivisor < channel.MedianBytes;
  }
}

std::int32_t TRunRecord::DaysMissing() const {
  std::int32_t count = 0;
  for (const TChannelRecord& channel : channels_)
    for (const TMissingDays& missing : channel.Missing)
      count += static_cast<std::int32_t>(missing.Last - missing.First) + 1;
  return count;
}

std::int32_t TRunRecord::DaysSmall() const {
  std::int32_t count = 0;
  for (const TChannelRecord& channel : channels_)
    count += static_cast<std::int32_t>(std::count_if(channel.Days.begin(), channel.Days.end(),
                                                     [](const TDayRecord& day) { return day.Small; }));
  return count;
}

}  // namespace engine
