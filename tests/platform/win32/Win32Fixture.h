#pragma once
// A fresh folder per test under the system's temporary folder, named after
// the test, removed when the test passes and kept for a look when it fails.
// Paths are native: backslashes, a drive letter.

#include "platform/win32/UniqueHandle.h"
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
  // A folder of its own even where an earlier run kept one: Wine numbers
  // processes afresh with each server, so the same test meets its own process
  // id again, and the name alone cannot tell the runs apart.
  Win32Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::wstring base = (std::filesystem::temp_directory_path() /
                               (std::string("tvx-") + info->test_suite_name() + "." + info->name() + "-" +
                                std::to_string(::GetCurrentProcessId())))
                                  .wstring();
    for (int attempt = 0;; ++attempt) {
      root_ = attempt == 0 ? base : base + L"-" + std::to_wstring(attempt);
      if (::CreateDirectoryW(root_.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt == 1000) {
        ADD_FAILURE() << "cannot make " << root_;
        break;
      }
    }
  }
  // std::filesystem::remove_all stops at a read-only file and at a path
  // beyond MAX_PATH, both of which the tests make.
  ~Win32Folder() {
    if (!testing::Test::HasFailure()) RemoveTree(LongForm(root_).wstring());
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
  static void RemoveTree(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAW entry;
      const platform::win32::TUniqueFindHandle search(::FindFirstFileW((path + L"\\*").c_str(), &entry));
      for (bool found = bool(search); found; found = ::FindNextFileW(search.Get(), &entry)) {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      }
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  }

  std::filesystem::path root_;
};
