#include "platform/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "platform/common/CopyRules.h"

namespace platform {

namespace {

constexpr std::u16string_view kTemporarySuffix = u".tvxpart";
constexpr std::size_t kNameMax = 255;  // bytes in one name, on every file system we target
// Comparisons floor last-write times to even seconds.
constexpr std::time_t kTimeStepSeconds = 2;

// C++ remainders take the sign of the dividend, so times before 1970 need the correction: -3 has
// remainder -1, taken as 1, and floors to -4.
std::time_t FloorToStep(std::time_t seconds) {
  const std::time_t remainder = seconds % kTimeStepSeconds;
  return seconds - (remainder < 0 ? remainder + kTimeStepSeconds : remainder);
}

}  // namespace

std::string common::CopyTemporaryName(std::string name, int variant) {
  // Added before the hash is taken, so the variants of a long name still differ once their ends
  // are cut off.
  if (variant > 0) name += "~" + std::to_string(variant);
  const std::string suffix = ToNative(kTemporarySuffix);
  if (1 + name.size() + suffix.size() > kNameMax) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char byte : name) hash = (hash ^ byte) * 1099511628211ull;
    char hashText[18];
    std::snprintf(hashText, sizeof hashText, "~%016llx", static_cast<unsigned long long>(hash));
    // 17 is the "~" and 16 hex digits. With the dot and the 8-byte suffix that leaves 229 bytes of
    // the name, 255 in all.
    name.resize(kNameMax - 1 - suffix.size() - 17);
    name += hashText;
  }
  return "." + name + suffix;
}

// A source stamped 101 lies in the step 100 to 102: with `now` at 101 the copy is dated 99, with
// `now` at 102 it keeps 101.
TFileTime common::CopyLastWriteTime(const TFileTime& sourceLastWrite, const TFileTime& now) {
  TFileTime time = sourceLastWrite;
  // Local time and universal time floor alike: zone offsets are whole minutes.
  if (now.tv_sec < FloorToStep(time.tv_sec) + kTimeStepSeconds) time.tv_sec -= kTimeStepSeconds;
  return time;
}

TStatus CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists) {
  TPreparedCopy prepared;
  if (TStatus made = PrepareCopy(source, destination, failIfExists, prepared); !made) return made;
  return CommitCopy(prepared);
}

bool IsCopyTemporaryName(std::u16string_view name) {
  return name.starts_with(u'.') && name.ends_with(kTemporarySuffix);
}

}  // namespace platform
