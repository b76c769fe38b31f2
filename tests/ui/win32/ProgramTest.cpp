// The real program, started as a scheduler starts it on Windows: two folders
// and the switches on its command line. It runs one backup with no window,
// writes its log and ends by itself with status 0.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "WindowFixture.h"
#include "tests/engine/WorkedExample.h"

namespace ui::win32::testing {
namespace {

namespace fs = std::filesystem;

std::wstring DayName(int daysBack) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  FILETIME file;
  ::SystemTimeToFileTime(&now, &file);
  ULARGE_INTEGER ticks{{file.dwLowDateTime, file.dwHighDateTime}};
  ticks.QuadPart -= static_cast<ULONGLONG>(daysBack) * 24 * 3600 * 10'000'000ULL;
  file = {ticks.LowPart, ticks.HighPart};
  SYSTEMTIME day;
  ::FileTimeToSystemTime(&file, &day);
  wchar_t text[16];
  ::swprintf(text, 16, L"%04u%02u%02u", day.wYear, day.wMonth, day.wDay);
  return text;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program beside this test with the arguments; its exit status,
// or -1 when it has not ended within a minute.
long RunProgram(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path program = fs::path(self).parent_path() / L"TarnivoxBackup.exe";
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program.string() << ": error " << ::GetLastError();
    return -1;
  }
  ::CloseHandle(process.hThread);
  DWORD status = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process.hProcess, &status);
  else
    ::TerminateProcess(process.hProcess, 1);
  ::CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

// The process's top-level windows (message-only windows are none).
struct TWindowsOf {
  DWORD ProcessId;
  int Count = 0;
};

BOOL CALLBACK CountWindowOf(HWND window, LPARAM data) {
  auto& of = *reinterpret_cast<TWindowsOf*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == of.ProcessId) ++of.Count;
  return TRUE;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / (L"tvx-ProgramTest-" + std::to_wstring(::GetCurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  void Write(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << "audio";
  }

  fs::path root_;
};

TEST_F(ProgramTest, UnattendedRunCopiesTheRangeWritesItsLogAndEnds) {
  const std::wstring today = DayName(0);
  const std::wstring yesterday = DayName(1);
  Write(fs::path(L"src") / L"Chan1" / today / L"101500.wav");
  Write(fs::path(L"src") / L"Chan1" / yesterday / L"090000.wav");
  Write(fs::path(L"src") / L"Chan2" / today / L"235959.wav");
  Write(fs::path(L"src") / L"Chan2" / DayName(5) / L"080000.wav");  // older than the maximum age
  const fs::path source = root_ / L"src";
  const fs::path destination = root_ / L"dst";
  const fs::path log = root_ / L"logs" / L"run.log";  // its folder is made by the run

  // The program ends when the run has ended: the second it once waited
  // after the start is gone on purpose.
  EXPECT_EQ(RunProgram(L"\"" + source.wstring() + L"\" \"" + destination.wstring() + L"\" /Maxage:2 /Log:" +
                       log.wstring()),
            0);

  EXPECT_TRUE(fs::exists(destination / L"Chan1" / today / L"101500.wav"));
  EXPECT_TRUE(fs::exists(destination / L"Chan1" / yesterday / L"090000.wav"));
  EXPECT_TRUE(fs::exists(destination / L"Chan2" / today / L"235959.wav"));
  EXPECT_FALSE(fs::exists(destination / L"Chan2" / DayName(5)));

  const std::string text = ReadAll(log);
  for (const std::string& line :
       {"Source:      " + source.string(), "Destination: " + destination.string(),
        "Log File:    " + log.string(), std::string("NEW     101500.wav\r\n"),
        std::string("NEW     090000.wav\r\n"), std::string("NEW     235959.wav\r\n"),
        std::string("Files Copied:  3\r\n"), std::string("File Errors:   0\r\n")})
    EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in the log:\n" << text;
  EXPECT_EQ(text.find("080000.wav"), std::string::npos) << text;
}

// A scheduled run has a display on Windows, but nobody at it: a log folder
// that cannot be made (no drive Q:) must show no box that waits for a click.
TEST_F(ProgramTest, UnattendedRunWithAnUncreatableLogFolderEndsByItself) {
  Write(fs::path(L"src") / L"Chan1" / DayName(0) / L"101500.wav");
  const fs::path source = root_ / L"src";
  const fs::path destination = root_ / L"dst";

  EXPECT_EQ(RunProgram(L"\"" + source.wstring() + L"\" \"" + destination.wstring() +
                       L"\" /Maxage:1 /Log:Q:\\x\\run.log"),
            0);
  EXPECT_FALSE(fs::exists(destination)) << "no run took place";
}

// A source that is not there (an unplugged disk) leaves no old log saying
// "success": the run's log says why it did not run.
TEST_F(ProgramTest, UnattendedRunWithoutItsSourceReplacesTheLogWithTheReason) {
  const fs::path source = root_ / L"unplugged";
  const fs::path log = root_ / L"run.log";
  std::ofstream(log, std::ios::binary) << "Files Copied:  12\r\n";

  EXPECT_EQ(RunProgram(L"\"" + source.wstring() + L"\" \"" + (root_ / L"dst").wstring() +
                       L"\" /Maxage:1 /Log:" + log.wstring()),
            0);

  const std::string text = ReadAll(log);
  EXPECT_NE(text.find(" Source folder not found: " + source.string() + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Files Copied:  0\r\n"), std::string::npos) << text;
}

// The run log's worked example as the program writes it: the engine's test
// of it runs the job alone, with a clock of its own; this one runs the
// program as a scheduler does, on the example's trees with its days moved to
// yesterday and today, the days /Maxage:1 reaches.
class ProgramWorkedExample : public WorkedExample {};

TEST_F(ProgramWorkedExample, RunLogMatchesByteForByte) {
  const std::string yesterday = fs::path(DayName(1)).string();
  const std::string today = fs::path(DayName(0)).string();
  MakeTrees(yesterday, today);

  ASSERT_EQ(RunProgram(L"\"" + Source().wstring() + L"\" \"" + Dest().wstring() + L"\" /Maxage:1 \"/Log:" +
                       LogPath().wstring() + L"\""),
            0);

  const std::string root = Narrow(Wide(Root()));
  EXPECT_EQ(MaskLog(ReadFile(LogPath())),
            ExpectedLog(root + "\\src", root + "\\dst", root + "\\logs\\backup.log", "\\", yesterday, today));
}

// A scheduled run must not take the keyboard focus from the program a
// person is typing in: it creates no window at all, for as long as it runs.
TEST_F(ProgramTest, UnattendedRunCreatesNoWindow) {
  for (int i = 0; i < 1500; ++i) {
    wchar_t name[32];
    ::swprintf(name, 32, L"%06d.wav", 80000 + i);
    Write(fs::path(L"src") / L"Chan1" / DayName(0) / name);
  }
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path program = fs::path(self).parent_path() / L"TarnivoxBackup.exe";
  std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + (root_ / L"src").wstring() + L"\" \"" +
                             (root_ / L"dst").wstring() + L"\" /Maxage:1";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  ::CloseHandle(process.hThread);
  int looks = 0;
  int windows = 0;
  while (::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT && looks < 12000) {
    TWindowsOf of{process.dwProcessId};
    ::EnumWindows(CountWindowOf, reinterpret_cast<LPARAM>(&of));
    windows = std::max(windows, of.Count);
    ++looks;
  }
  DWORD status = static_cast<DWORD>(-1);
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u);
  EXPECT_GT(looks, 0) << "the run ended before a look";
  EXPECT_EQ(windows, 0) << "top-level windows during the run";
  EXPECT_TRUE(fs::exists(root_ / L"dst" / L"Chan1" / DayName(0) / L"081499.wav"));
}

}  // namespace
}  // namespace ui::win32::testing
