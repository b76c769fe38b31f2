#pragma once
// A fresh folder per test, named after it, removed when the test passes and
// kept for a look when it fails. Relative paths are written with "/" on
// every system; Path() gives the native spelling (bytes that need not be
// UTF-8 on POSIX), Wide() the form the platform functions take.

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileTime.h"
#include "platform/Text.h"
#include "tests/platform/SystemHelpers.h"

class TempFolder {
 public:
  // parent: where to make the folder; the system's temporary folder by default.
  explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tvx-") + info->test_suite_name() + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = platform::testing_support::MakeUniqueFolder(parent, name);
  }
  ~TempFolder() {
    if (!testing::Test::HasFailure()) platform::testing_support::RemoveTree(root_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const {
    std::string path = root_ + "/" + relative;
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
  }
  // The path as the file system takes it: relative names are UTF-8 on
  // Windows, bytes on POSIX.
  std::filesystem::path FsPath(const std::string& relative) const {
#ifdef _WIN32
    const std::string path = Path(relative);
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return Path(relative);
#endif
  }
  std::u16string Wide(const std::string& relative) const {
#ifdef _WIN32
    return FsPath(relative).u16string();
#else
    return platform::FromNative(Path(relative));
#endif
  }

  void Write(const std::string& relative, const std::string& data) const {
    WriteFile(FsPath(relative), data);
  }
  std::string Read(const std::string& relative) const { return ReadFile(FsPath(relative)); }

  static void WriteFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path.string();
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether anything is at the name, a link that leads nowhere included.
  bool Exists(const std::string& relative) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(FsPath(relative), error));
  }
  void MakeFolder(const std::string& relative) const {
#ifdef _WIN32
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(relative))) << Path(relative);
#else
    ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << Path(relative);
#endif
  }
  void SetTimes(const std::string& relative, platform::TFileTime access, platform::TFileTime write) const {
    ASSERT_TRUE(platform::testing_support::SetFileTimes(FsPath(relative), access, write)) << Path(relative);
  }
  // What a person does with the file's properties (Windows) or chmod a-w.
  void MakeReadOnly(const std::string& relative) const {
    ASSERT_TRUE(platform::testing_support::MakeReadOnly(FsPath(relative))) << Path(relative);
  }
  // Hidden from listings that do not ask for hidden entries: on POSIX the
  // name's leading "." does that, on Windows the attribute.
  void MakeHidden(const std::string& relative) const {
    ASSERT_TRUE(platform::testing_support::MakeHidden(FsPath(relative))) << Path(relative);
  }

 private:
  std::string root_;
};

#ifndef _WIN32
// Runs body in a forked child and returns its exit status (or -1 when it did
// not exit normally). For what must not touch the test process: dropped
// privileges, resource limits.
inline int RunInChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// A time as one number, so that a mismatch prints readably.
inline long long Nanoseconds(const platform::TFileTime& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }
