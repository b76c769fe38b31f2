#include "RecorderTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Noon of the day keeps a daylight-saving change from moving the date.
std::tm LocalDay(int daysFromToday) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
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
  moment.tm_isdst = -1;
  return std::timespec{std::mktime(&moment), nanoseconds};
}

void SetTimes(const fs::path& path, std::timespec time) {
  const std::timespec times[2] = {time, time};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the times of " + path.string());
}

void WriteFileWithTime(const fs::path& file, const std::string& bytes, std::timespec time) {
  fs::create_directories(file.parent_path());
  {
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
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
  return bytes;
}
