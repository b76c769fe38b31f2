// What only Windows has of the destination lock: named mutexes, which
// another account could open or make first.

#include "platform/FolderLock.h"

#include "platform/win32/WindowsApi.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

// The named objects of the global namespace whose names begin as the lock's
// mutexes do (found through the object directory, as a tool that lists them
// would).
std::vector<std::wstring> LockMutexNames() {
  struct ObjectDirectoryInformation {
    UNICODE_STRING Name;
    UNICODE_STRING TypeName;
  };
  using OpenDirectory = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
  using QueryDirectory = NTSTATUS(NTAPI*)(HANDLE, PVOID, ULONG, BOOLEAN, BOOLEAN, PULONG, PULONG);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto open = reinterpret_cast<OpenDirectory>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtOpenDirectoryObject")));
  const auto query = reinterpret_cast<QueryDirectory>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryDirectoryObject")));
  std::vector<std::wstring> names;
  if (open == nullptr || query == nullptr) return names;
  wchar_t path[] = L"\\BaseNamedObjects";
  UNICODE_STRING name{static_cast<USHORT>(sizeof path - sizeof(wchar_t)), static_cast<USHORT>(sizeof path),
                      path};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &name, 0, nullptr, nullptr);
  HANDLE directory = nullptr;
  if (open(&directory, 0x0001 /* DIRECTORY_QUERY */, &attributes) < 0) return names;
  std::vector<BYTE> buffer(1 << 16);
  ULONG context = 0;
  for (BOOLEAN first = TRUE;; first = FALSE) {
    ULONG returned = 0;
    if (query(directory, buffer.data(), static_cast<ULONG>(buffer.size()), TRUE, first, &context, &returned) <
        0)
      break;
    const auto* entry = reinterpret_cast<const ObjectDirectoryInformation*>(buffer.data());
    const std::wstring found(entry->Name.Buffer, entry->Name.Length / sizeof(wchar_t));
    if (found.starts_with(L"TarnivoxBackup.FolderLock.")) names.push_back(found);
  }
  ::CloseHandle(directory);
  return names;
}

class FolderLockMutexes : public ::testing::Test {
 protected:
  std::u16string Path() const { return folder_.Wide(""); }

  TempFolder folder_;
};

// What another account could do with a mutex it can open: own it and keep
// it. So each grants its rights to the running account alone.
TEST_F(FolderLockMutexes, MutexesGrantTheirRightsToTheRunningAccountAlone) {
  TFolderLock run;
  ASSERT_EQ(run.TryLock(Path()), TFolderLock::Result::kLocked);
  const std::vector<std::wstring> names = LockMutexNames();
  if (names.empty()) GTEST_SKIP() << "the object directory cannot be listed here";

  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> user(256);
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  ::CloseHandle(token);
  const PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  wchar_t* selfText = nullptr;
  ASSERT_TRUE(::ConvertSidToStringSidW(self, &selfText));
  const std::wstring selfSid = selfText;
  ::LocalFree(selfText);

  for (const std::wstring& name : names) {
    SCOPED_TRACE(ToNative(std::u16string(name.begin(), name.end())));
    EXPECT_NE(name.find(L"." + selfSid + L"."), std::wstring::npos) << "the account's SID is in the name";
    const HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, (L"Global\\" + name).c_str());
    ASSERT_NE(mutex, nullptr) << ::GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), self));
    ::LocalFree(descriptor);
    ::CloseHandle(mutex);
  }
}

// A name that another account made first (and could hold for ever) is no
// lock of ours: the run goes on unlocked rather than wait for a stranger.
// Staged with an owner that is not this account, where the system lets a
// test set one.
TEST_F(FolderLockMutexes, NameSquattedByAnotherOwnerIsNotWaitedFor) {
  std::vector<std::wstring> names;
  {
    TFolderLock run;
    ASSERT_EQ(run.TryLock(Path()), TFolderLock::Result::kLocked);
    names = LockMutexNames();
  }
  if (names.empty()) GTEST_SKIP() << "the object directory cannot be listed here";
  PSECURITY_DESCRIPTOR stranger = nullptr;
  // Owned by Everyone, which no account's default owner is; open to all.
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &stranger, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, stranger, FALSE};
  std::vector<HANDLE> squatted;
  for (const std::wstring& name : names) {
    const HANDLE mutex = ::CreateMutexW(&attributes, TRUE, (L"Global\\" + name).c_str());
    if (mutex == nullptr) break;
    squatted.push_back(mutex);
  }
  ::LocalFree(stranger);
  const bool staged = squatted.size() == names.size();
  if (staged) {
    // Held by this thread as a stranger's would be; TryLock's own thread
    // would otherwise wait for it as for a busy lock.
    TFolderLock run;
    EXPECT_EQ(run.TryLock(Path()), TFolderLock::Result::kUnavailable);
  }
  for (const HANDLE mutex : squatted) {
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
  if (!staged) GTEST_SKIP() << "this system does not let a test make an object owned by another account";
}

}  // namespace
}  // namespace platform
