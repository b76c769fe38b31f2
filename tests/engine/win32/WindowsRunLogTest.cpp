// The run log on Windows: native paths with drive letter and backslashes in
// its lines, and destination folders compared without regard to letter case.

#include "platform/win32/WindowsApi.h"

#include <winternl.h>

#include <algorithm>
#include <regex>

#include "platform/win32/UniqueHandle.h"
#include "tests/engine/WorkedExample.h"

namespace {

class WindowsRunLog : public WorkedExample {
 protected:
  // "CHAN1" beside "Chan1", as a source folder can hold them where a
  // case-sensitive file system serves it (a share from a Linux server, Wine's
  // drives over a Linux file system, a Windows folder made case-sensitive).
  // Windows makes one with a case-sensitive look-up (no OBJ_CASE_INSENSITIVE)
  // in a case-sensitive folder; Wine refuses that, but runs a Linux program
  // that makes it on the Linux side. False where neither can.
  static bool MakeCaseTwinFolder(const fs::path& path) {
    const std::wstring ntPath = L"\\??\\" + path.wstring();
    const auto bytes = static_cast<USHORT>(ntPath.size() * sizeof(wchar_t));
    UNICODE_STRING name{bytes, bytes, const_cast<wchar_t*>(ntPath.c_str())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, 0, nullptr, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (::NtCreateFile(&handle, FILE_LIST_DIRECTORY | SYNCHRONIZE, &attributes, &status, nullptr,
                       FILE_ATTRIBUTE_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                       FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0) >= 0) {
      ::CloseHandle(handle);
      return true;
    }
    return MakeOnTheLinuxSide(path);
  }

  static bool MakeOnTheLinuxSide(const fs::path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) return false;
    // The parent's name only: Wine would find "Chan1" for "CHAN1" itself.
    char* unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found))(path.parent_path().c_str());
    if (unixName == nullptr) return false;
    std::wstring command =
        L"/bin/mkdir \"" + fs::path(unixName).wstring() + L"/" + path.filename().wstring() + L"\"";
    ::HeapFree(::GetProcessHeap(), 0, unixName);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
      return false;
    }
    const platform::win32::TUniqueHandle processHandle(process.hProcess);
    const platform::win32::TUniqueHandle threadHandle(process.hThread);
    // Wine hands out no handle to wait on for a Linux program: wait for the
    // folder to be listed with its own spelling.
    const std::string leaf = Narrow(path.filename().u16string());
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const auto names = ListingOrder(path.parent_path());
      if (std::find(names.begin(), names.end(), leaf) != names.end()) return true;
      ::Sleep(10);
    }
    return false;
  }
};

TEST_F(WindowsRunLog, WorkedExampleShowsWindowsPaths) {
  MakeTrees();
  const std::string root = Narrow(Wide(Root()));
  ASSERT_TRUE(std::regex_match(root, std::regex(R"([A-Za-z]:\\[^/]*)"))) << root;

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(MaskLog(result.Log),
            ExpectedLog(root + "\\src", root + "\\dst", root + "\\logs\\backup.log", "\\"));
}

// On Linux "Chan1" and "CHAN1" are two folders of the backup, each with its
// lines and counted apart; on Windows they are one destination folder.
TEST_F(WindowsRunLog, FolderNamesThatDifferInLetterCaseAreOneFolder) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  if (!MakeCaseTwinFolder(Source() / "CHAN1")) {
    GTEST_SKIP() << "this folder compares names without letter case: no \"CHAN1\" beside \"Chan1\"";
  }
  ASSERT_TRUE(MakeCaseTwinFolder(Source() / "CHAN1" / "20241230"));
  MakeFile(Source() / "CHAN1" / "20241230" / "100000.wav", 20, LocalTime(2024, 12, 30, 10, 0, 0));

  const RunResult result = Run(DefaultJob());

  // The channels come in the order the folder search gives; the second one's
  // folders are the first one's and get no lines of their own.
  const auto channels = ListingOrder(Source());
  ASSERT_EQ(channels.size(), 2u);
  const std::string first = channels[0];
  const std::string firstFile = first == "Chan1" ? "093000.wav" : "100000.wav";
  const std::string secondFile = first == "Chan1" ? "100000.wav" : "093000.wav";
  EXPECT_EQ(result.Body(),
            (std::vector<std::string>{"hh:nn:ss " + FolderText(Dest() / first),
                                      "hh:nn:ss " + FolderText(Dest() / first / "20241230"),
                                      "hh:nn:ss NEW     " + firstFile, "hh:nn:ss NEW     " + secondFile}));
  const auto lines = result.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Directories:   2"), lines.end());
  EXPECT_EQ(result.FilesCopied, 2);
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "100000.wav"), std::string(20, 'x'));
}

}  // namespace
