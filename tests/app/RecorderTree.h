#pragma once
// Helpers to build and inspect a recorder's folder tree in a test folder: day
// folders named by local dates counted from today, files with chosen bytes and
// last-write times.

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

// The local day that lies daysFromToday from today, as "yyyymmdd".
std::string DayText(int daysFromToday);

// The same day as the run log's stamps spell it with "/" as separator: "mm/dd/yy".
std::string StampDateText(int daysFromToday);

// A local date-time on that day, for file times.
std::timespec LocalTime(int daysFromToday, int hour, int minute, int second, long nanoseconds);

// A moment the given number of seconds before now. Copies of files changed
// in the last two-second step may be dated apart from their source; times
// well in the past keep a test off that edge (and off a today's time that
// still lies ahead).
std::timespec TimeBeforeNow(std::time_t seconds, long nanoseconds);

// Writes the file (creating its folders) and gives it the time as last access
// and last write.
void WriteFileWithTime(const std::filesystem::path& file, const std::string& bytes, std::timespec time);
void SetTimes(const std::filesystem::path& path, std::timespec time);

std::string ReadBytes(const std::filesystem::path& file);
std::timespec LastWriteTime(const std::filesystem::path& path);

// Relative paths ("Chan1/20250101/080000.wav") of every regular file below root.
std::set<std::string> FilesBelow(const std::filesystem::path& root);

// Bytes that differ from file to file and hold NUL, CR and LF, so that a copy
// that treats them as text, or truncates them, shows.
std::string SampleBytes(int seed, std::size_t size);

// Whether the two files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// Copies the tree below from into to (made as needed), keeping the last-write
// times of files and folders, as a previous backup would have left them.
void CopyTreeWithTimes(const std::filesystem::path& from, const std::filesystem::path& to);

// Relative paths of every entry below root, of any kind, whose own name
// begins with "." (a copier's temporary, or any other hidden leftover).
std::set<std::string> HiddenEntriesBelow(const std::filesystem::path& root);
