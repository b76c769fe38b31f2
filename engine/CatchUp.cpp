// Catch-up: a run also backs up the days since the last complete backup into
// its destination, so that days which fell out of the range while the
// destination was away are not lost unseen.
//
// The mark lives in the destination itself, a small text file at its root:
// it belongs to the disk or share that holds the copies (two backup disks
// used in turn each catch up on their own), survives a reinstall, and is
// replaced in one step under the destination's lock. One line per source
// folder backed up there:
//
//   Tarnivox Backup catch-up mark 1
//   20261215 /srv/recorder
//
// the last day that runs from that source backed up completely, and the
// source's path (UTF-8; "%", CR and LF written as %25, %0D and %0A). A file
// whose first line is not ours is somebody else's: it is left alone. A line
// that cannot be read makes the mark damaged: no catch-up, and the next
// complete run writes it anew. So does a day for this source after the run's
// own day. Neither ever fails the run, and catch-up only
// moves a run's start earlier, never later, so it cannot make a run skip a
// day it would have copied.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/BackupRun.h"
#include "engine/DayText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

namespace {

const std::u16string kMarkName = u".tarnivox-backup-catch-up";
constexpr std::string_view kMarkHeader = "Tarnivox Backup catch-up mark 1";
// Far more than any number of source folders needs.
constexpr std::size_t kMarkLimit = 1 << 20;
// How far back a catch-up reaches: a recorder keeps its days for weeks or
// months; a run that would reach further back takes what a year holds and
// says what it leaves.
constexpr int kReachDays = 365;

// The characters a source path cannot hold as they are in a line of the
// mark, and how they are written there.
constexpr std::pair<char, std::string_view> kEscapes[] = {{'%', "%25"}, {'\r', "%0D"}, {'\n', "%0A"}};

std::string EscapeKey(std::string_view key) {
  std::string escaped;
  for (const char c : key) {
    const auto* escape =
        std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const auto& e) { return e.first == c; });
    if (escape != std::end(kEscapes))
      escaped += escape->second;
    else
      escaped += c;
  }
  return escaped;
}

std::optional<std::string> UnescapeKey(std::string_view text) {
  std::string key;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      key += text[i];
      continue;
    }
    const std::string_view code = text.substr(i, 3);
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [code](const auto& e) { return e.second == code; });
    if (escape == std::end(kEscapes)) return std::nullopt;
    key += escape->first;
    i += 2;
  }
  return key;
}

// The mark's lines, day and source path each; nullopt when a line cannot be
// read.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseEntries(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> entries;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    const std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (line.empty()) continue;
    platform::TDateTime ignored = 0;
    if (line.size() < 10 || line[8] != ' ' ||
        !DayTextToDate(platform::FromNative(line.substr(0, 8)), ignored))
      return std::nullopt;
    std::optional<std::string> key = UnescapeKey(line.substr(9));
    if (!key) return std::nullopt;
    entries.emplace_back(std::string(line.substr(0, 8)), std::move(*key));
  }
  return entries;
}

// One source however a run named it: with or without a separator at its
// end, and, where paths ignore letter case, in any case (D:\Recorder and
// d:\recorder\ are one folder on Windows).
bool SameSource(std::string_view stored, std::u16string_view source) {
  const std::u16string a = platform::ExcludeTrailingPathDelimiter(platform::FromNative(stored));
  const std::u16string b = platform::ExcludeTrailingPathDelimiter(source);
  return platform::PathsAreCaseSensitive() ? a == b : platform::SamePathText(a, b);
}

}  // namespace

std::u16string TBackupRun::CatchUpMarkPath() const { return destRoot_ + kMarkName; }

void TBackupRun::ReadCatchUpMark() {
  catchUp_ = TCatchUp();
  const std::u16string path = CatchUpMarkPath();
  std::string content;
  if (const platform::TStatus read = platform::ReadSmallFile(path, kMarkLimit, content); !read) {
    catchUp_.State = read.Error().IsNotFound() ? TCatchUp::kMissing : TCatchUp::kUnreadable;
    catchUp_.Problem = read.Error().Text();
    return;
  }
  std::string_view text = content;
  if (!text.starts_with(kMarkHeader) ||
      (text.size() > kMarkHeader.size() && text[kMarkHeader.size()] != '\n')) {
    catchUp_.State = TCatchUp::kForeign;
    return;
  }
  text.remove_prefix(std::min(text.size(), kMarkHeader.size() + 1));
  auto entries = ParseEntries(text);
  if (!entries) {
    catchUp_.State = TCatchUp::kDamaged;
    return;
  }
  catchUp_.State = TCatchUp::kRead;
  for (auto& [day, source] : *entries) {
    if (SameSource(source, request_.SourcePath)) {
      platform::TDateTime last = 0;
      DayTextToDate(platform::FromNative(day), last);
      // A day not yet begun was never backed up (a clock once set ahead):
      // believed, it would turn catch-up off until that day. Taken as no mark,
      // and the next complete run writes the day it really reached.
      if (last > runDay_) {
        catchUp_.Problem = platform::FromNative(day) + u" is later than the run's day";
        continue;
      }
      catchUp_.LastComplete = last;
      catchUp_.Known = true;
    } else {
      catchUp_.Others.emplace_back(std::move(day), std::move(source));
    }
  }
}

std::vector<std::u16string> TBackupRun::StartCatchUp() {
  ReadCatchUpMark();
  const std::u16string mark = LogName(CatchUpMarkPath());
  switch (catchUp_.State) {
    case TCatchUp::kMissing: return {u"Catch-up: no complete backup recorded here yet"};
    case TCatchUp::kUnreadable:
      return {u"Catch-up: cannot read " + mark + u" (" + catchUp_.Problem + u"); no catch-up in this run"};
    case TCatchUp::kForeign:
      return {u"Catch-up: " + mark + u" is not this program's mark; it is left alone, no catch-up"};
    case TCatchUp::kDamaged: return {u"Catch-up: " + mark + u" is damaged; no catch-up in this run"};
    case TCatchUp::kRead: break;
  }
  if (!catchUp_.Problem.empty()) {
    return {u"Catch-up: " + mark + u" is damaged (" + catchUp_.Problem +
            u"); taken as no complete backup of this source"};
  }
  if (!catchUp_.Known) return {u"Catch-up: no complete backup of this source recorded here yet"};

  const std::u16string last = DayText(catchUp_.LastComplete);
  const std::u16string nothing =
      u"Catch-up: the last complete backup here ends " + last + u", nothing to catch up";
  const platform::TDateTime wanted = catchUp_.LastComplete + 1;
  const platform::TDateTime reach = runDay_ - kReachDays;
  const platform::TDateTime start = std::max(wanted, reach);
  // The range itself reaches that far back (a day it holds only in part is
  // taken whole, as the days before it were not all backed up).
  if (start > startDate_ || (start == startDate_ && startTimeText_ == u"000000")) return {nothing};
  startDate_ = start;
  startDateText_ = DayText(startDate_);
  startTimeText_ = u"000000";
  std::vector<std::u16string> lines = {u"Catch-up: the last complete backup here ends " + last +
                                       u", starting at " + startDateText_};
  if (wanted < reach) {
    lines.push_back(u"Catch-up: limited to " + platform::IntToStr(kReachDays) + u" days back; the days " +
                    DayText(wanted) + u" to " + DayText(reach - 1) + u" are not backed up");
  }
  return lines;
}

std::u16string TBackupRun::FinishCatchUp() {
  if (catchUp_.State == TCatchUp::kForeign || request_.Preview) return u"";
  const std::u16string kept = catchUp_.Known
                                  ? u"Catch-up: the mark stays at " + DayText(catchUp_.LastComplete)
                                  : u"Catch-up: no mark written";
  if (Cancelled()) return kept + u", as the backup was cancelled";
  if (fileErrors_ > 0 || dirErrors_ > 0) return kept + u", as the backup had errors";

  // Only whole days count, and the day the run began is not over yet. Known
  // or not, the days before the run's start are behind the mark already:
  // the start moved back to the day after it, or there was none to keep.
  platform::TDateTime lastDay = 0;
  if (!DayTextToDate(endDateText_, lastDay)) return kept;
  if (endTimeText_ != u"235959") lastDay -= 1;
  lastDay = std::min(lastDay, runDay_ - 1);
  if (catchUp_.Known ? lastDay <= catchUp_.LastComplete : lastDay < startDate_)
    return kept + u", as this backup holds no later whole day";

  std::string content(kMarkHeader);
  content += '\n';
  auto others = catchUp_.Others;
  others.emplace_back(platform::ToNative(DayText(lastDay)), platform::ToNative(request_.SourcePath));
  for (const auto& [day, source] : others) content += day + ' ' + EscapeKey(source) + '\n';
  const platform::TStatus written = platform::ForceDirectories(request_.DestinationPath)
                                        ? platform::ReplaceSmallFile(CatchUpMarkPath(), content)
                                        : platform::TStatus(platform::TSystemError::Last());
  if (!written)
    return u"Catch-up: cannot write " + LogName(CatchUpMarkPath()) + u" (" + written.Error().Text() + u")";
  return u"Catch-up: backed up completely up to " + DayText(lastDay);
}

}  // namespace engine
