#pragma once
// A fresh folder per test under the system's temporary folder, named after
// the test, removed when the test passes and kept for a look when it fails.
// Paths are native: backslashes, a drive letter.

#include "platform/win32/WindowsApi.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Wine runs the tests in CI. Where it cannot do what Windows does, a test
// asserts what Windows does and says why Wine is let off.
inline bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class Win32Folder {
 public:
  Win32Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("tvx-") + info->test_suite_name() + "." + info->name() + "-" +
                             std::to_string(::GetCurrentProcessId());
    root_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~Win32Folder() {
    if (!testing::Test::HasFailure()) {
      std::error_code ignored;
      std::filesystem::remove_all(LongForm(root_), ignored);
    }
  }
  Win32Folder(const Win32Folder&) = delete;
  Win32Folder& operator=(const Win32Folder&) = delete;

  std::filesystem::path Path(const std::u16string& relative = u"") const {
    return relative.empty() ? root_ : root_ / relative;
  }
  // The form the platform functions take.
  std::u16string Wide(const std::u16string& relative = u"") const { return Path(relative).u16string(); }

  void Write(const std::u16string& relative, const std::string& data) const {
    std::ofstream out(LongForm(Path(relative)), std::ios::binary | std::ios::trunc);
    out << data;
    ASSERT_TRUE(out.good());
  }
  std::string Read(const std::u16string& relative) const {
    std::ifstream in(LongForm(Path(relative)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The extended-length form, for paths beyond MAX_PATH.
  static std::filesystem::path LongForm(const std::filesystem::path& path) {
    return std::filesystem::path(L"\\\\?\\" + path.wstring());
  }

 private:
  std::filesystem::path root_;
};
