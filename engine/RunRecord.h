#pragma once
// What a run found and did, channel by channel and day by day: the matter of
// its report and its metrics. The walk adds each day folder it backed up and
// each day it found none; Finish then judges the days against their channel.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace engine {

// The run's counters at one moment; a day's are the difference of two.
struct TRunCounts {
  std::int32_t SourceFiles = 0;  // recordings looked at, XML files aside
  std::int64_t SourceBytes = 0;
  std::int32_t Copied = 0;
  std::int64_t BytesCopied = 0;
  std::int32_t Skipped = 0;
  std::int32_t Failed = 0;
  std::int32_t FolderErrors = 0;

  TRunCounts operator-(const TRunCounts& before) const;
};

// What /Verify found, over the run (TBackupResult tells what each means).
struct TVerifyCounts {
  std::int32_t Verified = 0;
  std::int32_t Differed = 0;
  std::int32_t Corrupt = 0;
  std::int32_t Missing = 0;
};

struct TDayRecord {
  platform::TDateTime Day = 0;
  TRunCounts Counts;
  // Not a whole day's recordings: the run's times cut it, or the recorder
  // may still be writing it. Never judged small.
  bool Partial = false;
  bool Small = false;  // far smaller than its channel's usual day
};

// Consecutive days without a day folder, first to last.
struct TMissingDays {
  platform::TDateTime First = 0;
  platform::TDateTime Last = 0;
};

struct TChannelRecord {
  std::u16string Name;           // the source's sub-folder
  std::vector<TDayRecord> Days;  // the day folders found, in day order
  std::vector<TMissingDays> Missing;
  // Of its whole days' recordings; 0 while too few days tell what is usual.
  std::int64_t MedianBytes = 0;
};

class TRunRecord {
 public:
  // A day folder is judged small below this part of its channel's median,
  // once the channel has this many whole days to take a median of.
  static constexpr std::int64_t kSmallDivisor = 4;
  static constexpr std::size_t kDaysForMedian = 3;

  // Returns the channel's place, which the other calls take.
  std::size_t AddChannel(std::u16string name);
  void AddDay(std::size_t channel, const TDayRecord& day);
  void AddMissing(std::size_t channel, platform::TDateTime day);
  // After the walk: the medians and the small days.
  void Finish();

  const std::vector<TChannelRecord>& Channels() const { return channels_; }
  std::int32_t DaysMissing() const;
  std::int32_t DaysSmall() const;

 private:
  std::vector<TChannelRecord> channels_;
};

}  // namespace engine
