/*
 * Builds recorder-like trees with chosen times and reads trees back for comparison. The day
 * functions share one helper that turns an offset from today into a local calendar day, so folder
 * names, log stamps and file times agree as long as the date does not change between calls. Files
 * are written first and dated afterwards, because a later write would move the time again.
 */
#include "RecorderTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Noon of the day keeps a daylight-saving change from moving the date.
std::tm LocalDay(int daysFromToday) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  // The day may leave the month's range here, and mktime below carries it over: on March 1 an
  // offset of -1 gives day 0, which becomes the last day of February.
  day.tm_mday += daysFromToday;
  day.tm_hour = 12;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  std::mktime(&day);
  return day;
}

std::string Format(const std::tm& day, const char* pattern) {
  char text[32];
  std::strftime(text, sizeof text, pattern, &day);
  return text;
}

}  // namespace

std::string DayText(int daysFromToday) { return Format(LocalDay(daysFromToday), "%Y%m%d"); }

std::string StampDateText(int daysFromToday) { return Format(LocalDay(daysFromToday), "%m/%d/%y"); }

std::timespec LocalTime(int daysFromToday, int hour, int minute, int second, long nanoseconds) {
  std::tm moment = LocalDay(daysFromToday);
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  // Noon's daylight-saving flag may not hold at the chosen hour, as on the day the clocks change,
  // so mktime has to work it out again.
  moment.tm_isdst = -1;
  return std::timespec{std::mktime(&moment), nanoseconds};
}

std::timespec TimeBeforeNow(std::time_t seconds, long nanoseconds) {
  return std::timespec{std::time(nullptr) - seconds, nanoseconds};
}

void SetTimes(const fs::path& path, std::timespec time) {
  const std::timespec times[2] = {time, time};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the times of " + path.string());
}

void WriteFileWithTime(const fs::path& file, const std::string& bytes, std::timespec time) {
  fs::create_directories(file.parent_path());
  {
    // The inner block closes the stream before the time is set; bytes flushed at a later close
    // would date the file to now.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  SetTimes(file, time);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::timespec LastWriteTime(const fs::path& path) {
  struct stat info {};
  // A path that cannot be examined yields time zero, not an exception.
  if (stat(path.c_str(), &info) != 0) return {};
  return info.st_mtim;
}

std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(root).string());
  return files;
}

std::string SampleBytes(int seed, std::size_t size) {
  std::string bytes(size, '\0');
  // Seed 1 gives 31, 38, 45 and so on. As 7 is odd, any 256 bytes in a row hold every byte value
  // once.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
  return bytes;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> firstChunk(1 << 16);
  std::vector<char> secondChunk(1 << 16);
  for (;;) {
    first.read(firstChunk.data(), static_cast<std::streamsize>(firstChunk.size()));
    second.read(secondChunk.data(), static_cast<std::streamsize>(secondChunk.size()));
    // Comparing the counts finds files of unequal length: with 100000 against 65536 bytes, the
    // first round matches and the second reads 34464 against 0. Only a round in which both read
    // nothing proves them equal.
    const std::streamsize got = first.gcount();
    if (got != second.gcount()) return false;
    if (!std::equal(firstChunk.begin(), firstChunk.begin() + got, secondChunk.begin())) return false;
    if (got == 0) return true;
  }
}

void CopyTreeWithTimes(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  // The iteration below does not yield the root itself, so its pair is entered beforehand.
  std::vector<std::pair<fs::path, fs::path>> folders{{from, to}};
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / entry.path().lexically_relative(from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      folders.emplace_back(entry.path(), target);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      SetTimes(target, LastWriteTime(entry.path()));
    }
  }
  // Folders last: each file put into a folder moves its time.
  for (const auto& [source, target] : folders) SetTimes(target, LastWriteTime(source));
}

std::set<std::string> HiddenEntriesBelow(const fs::path& root) {
  std::set<std::string> hidden;
  if (!fs::exists(root)) return hidden;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().starts_with('.'))
      hidden.insert(entry.path().lexically_relative(root).string());
  return hidden;
}
