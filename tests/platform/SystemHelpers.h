#pragma once
// What the portable platform tests need of the system they run on, each
// written once per system (posix/, win32/).

#include <ctime>
#include <filesystem>
#include <string>

namespace platform::testing_support {

// The local calendar time of an instant, as the C library gives it.
std::tm LocalTime(std::time_t instant);

// The system's last-error codes of a path that names nothing, and of a file
// where a folder was asked for.
int NotFoundError();
int NotAFolderError();

// A folder of the test's own in the system's temporary folder, removed at
// the end unless the test failed (so that it can be looked at).
class TTestFolder {
 public:
  TTestFolder();
  ~TTestFolder();
  TTestFolder(const TTestFolder&) = delete;
  TTestFolder& operator=(const TTestFolder&) = delete;

  // A path below it in the platform functions' spelling; "" the folder
  // itself, with a trailing separator.
  std::u16string Wide(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& data) const;

 private:
  std::filesystem::path root_;
};

}  // namespace platform::testing_support
