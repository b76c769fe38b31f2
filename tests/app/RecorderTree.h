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
