#pragma once
// A fresh folder per test, named after it, removed when the test passes and
// kept for a look when it fails. Paths are native bytes (names need not be
// UTF-8); Wide() gives the form the platform functions take.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"

class TempFolder {
 public:
  // parent: where to make the folder; the system's temporary folder by default.
  explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    std::string pattern = (parent / ("tvx-" + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    root_ = pattern;
  }
  ~TempFolder() {
    if (!testing::Test::HasFailure()) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  std::u16string Wide(const std::string& relative) const { return platform::FromNative(Path(relative)); }

  void Write(const std::string& relative, const std::string& data) const { WriteFile(Path(relative), data); }
  std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }

  static void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
      data.append(buffer, static_cast<std::size_t>(in.gcount()));
    return data;
  }
  bool Exists(const std::string& relative) const {
    struct stat st {};
    return lstat(Path(relative).c_str(), &st) == 0;
  }
  void MakeFolder(const std::string& relative) const { ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0); }
  void SetTimes(const std::string& relative, timespec access, timespec write) const {
    const timespec times[2] = {access, write};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, 0), 0);
  }

 private:
  std::string root_;
};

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

// A time as one number, so that a mismatch prints readably.
inline long long Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }
