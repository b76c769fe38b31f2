#include "platform/FolderLock.h"

#include "platform/win32/WindowsApi.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

// A folder cannot be byte-range locked on Windows, and the share modes of a
// folder handle would also keep out the listings and renames of the run
// itself. So the lock is a set of named mutexes per folder, named from the
// folder's path as the file system compares it: the system gives a mutex up
// (as abandoned) when the thread that owns it ends, so the lock still
// vanishes with a killed process, and nothing is left on disk.
//
// A folder has kSlots mutexes. Holding it shared is owning any one of them;
// holding it exclusively is owning them all, slot 0 first, so that of two
// runs after the same folder one always gets slot 0 and the other gives up at
// once instead of each keeping part of the set.

namespace platform {

using win32::TUniqueHandle;

namespace {

// How many runs hold one folder shared at once; one more waits for a slot as
// for an exclusive holder. Every run into a drive holds the drive's root
// shared, so this is also how many runs into different folders of one drive
// go on side by side.
constexpr int kSlots = 16;
constexpr DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct TOutcome {
  TFolderLock::Result result;
  DWORD error;
};

bool IsFolder(const std::u16string& extended) {
  const DWORD attributes = ::GetFileAttributesW(Wide(extended));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder's full path as the file system has it, through links and
// junctions and with short names made long, so that two spellings of one
// folder meet; the path as given where the system cannot tell.
std::u16string FinalPath(const std::u16string& extended) {
  const TUniqueHandle folder(::CreateFileW(Wide(extended), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return extended;
  std::u16string final(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(folder.Get(), reinterpret_cast<wchar_t*>(final.data()),
                                                     static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    if (length == 0) return extended;
    if (length < final.size()) {
      final.resize(length);
      // Always "\\?\" and a drive letter or "UNC" so far; made so if not.
      final = win32::ExtendedPath(final);
      return final.empty() ? extended : final;
    }
    final.resize(length);
  }
}

// Upper case as the file system folds names when it compares them (by UTF-16
// unit, with the invariant table).
std::u16string Folded(const std::u16string& path) {
  std::u16string folded(path.size(), u'\0');
  const int size = static_cast<int>(path.size());
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, Wide(path), size,
                      reinterpret_cast<wchar_t*>(folded.data()), size, nullptr, nullptr, 0) != size)
    return path;
  return folded;
}

// The folders to lock, as the file system compares their names and without
// the "\\?\" form or a trailing separator, from the top of the deepest
// existing folder's volume down to that folder. Levels above a mount point
// or a junction to another drive are left alone, as on POSIX: a run makes its
// folders only on its own volume. The volume's root is a level like any
// other, as "/" is on POSIX. Empty when there is nothing to lock.
std::vector<std::u16string> Levels(std::u16string_view folder) {
  const std::u16string extended = win32::ExtendedPath(folder);
  if (extended.empty()) return {};
  std::u16string deepest = extended.substr(0, win32::RootLength(extended));
  if (!IsFolder(deepest)) return {};
  for (std::size_t start = deepest.size(); start < extended.size();) {
    std::size_t end = extended.find(u'\\', start);
    if (end == std::u16string::npos) end = extended.size();
    const bool empty = end == start;
    start = end + 1;
    if (empty) continue;
    const std::u16string level = extended.substr(0, end);
    if (!win32::MayFollow(level) || !IsFolder(level)) break;
    deepest = level;
  }

  const std::u16string final = FinalPath(deepest);
  std::u16string plain = final;
  if (plain.starts_with(u"\\\\?\\UNC\\"))
    plain = u"\\\\" + plain.substr(8);
  else if (plain.starts_with(u"\\\\?\\"))
    plain = plain.substr(4);
  std::size_t rootLength = win32::RootLength(final) - (final.size() - plain.size());
  if (plain.back() != u'\\') plain += u'\\';
  const std::u16string folded = Folded(plain.substr(0, plain.size() - 1));

  // Where the volume begins: a mount point below the drive's root moves it
  // down.
  std::u16string volume(plain.size() + 1, u'\0');
  if (::GetVolumePathNameW(Wide(plain), reinterpret_cast<wchar_t*>(volume.data()),
                           static_cast<DWORD>(volume.size()))) {
    volume.resize(std::min(volume.find(u'\0'), volume.size()));
    const std::u16string mount = Folded(volume);
    if (mount.size() > rootLength && (folded + u'\\').starts_with(mount)) rootLength = mount.size();
  }

  std::vector<std::u16string> levels;
  for (std::size_t end = rootLength - 1; end < folded.size(); end = folded.find(u'\\', end + 1)) {
    levels.push_back(folded.substr(0, end));
  }
  levels.push_back(folded);
  return levels;
}

std::u16string Hex(std::uint64_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), u"0123456789abcdef"[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

// A name under MAX_PATH for any path: the account's SID, the path's 64-bit
// FNV-1a hash and its length.
std::u16string MutexName(const std::u16string& account, const std::u16string& level, int slot) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char16_t unit : level) {
    for (const int shift : {0, 8}) {
      hash ^= (unit >> shift) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  return u"TarnivoxBackup.FolderLock." + account + u"." + Hex(hash) + u"." + Hex(level.size()) + u"." +
         Hex(static_cast<std::uint64_t>(slot));
}

// The lock's rights. A mutex that another account could open, it could also
// own and keep, and so stall every run into the folder; a name that another
// account made first (before any run of ours) it could hold the same way. So:
// - the names carry the running account's SID: runs of one account meet,
//   runs of two accounts do not see each other's lock (as on POSIX);
// - a mutex we make grants its rights to our account alone (a protected
//   DACL with no other entry), so no other account can open it; only the
//   administrators and the system, who could stop the run anyway, can take
//   the object over;
// - a mutex that already exists is used only when its owner is our account,
//   our token's default owner, the administrators or the system: a name
//   squatted by anyone else is not a lock of ours, and the run goes on
//   unlocked rather than wait for a stranger. A squatter that grants us no
//   access at all is met the same way (after the session's own namespace).
class TAccountOnly {
 public:
  TAccountOnly() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    const TUniqueHandle owned(token);
    user_ = TokenPart(token, TokenUser);
    owner_ = TokenPart(token, TokenOwner);
    if (user_.empty() || owner_.empty()) return;
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(UserSid(), &text)) return;
    sid_ = reinterpret_cast<const char16_t*>(text);
    ::LocalFree(text);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Our account: SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL, which is
    // kMutexAccess; nobody else.
    static_assert(kMutexAccess == 0x00120001);
    const std::u16string sddl = u"D:P(A;;0x00120001;;;" + sid_ + u")";
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl), SDDL_REVISION_1, &descriptor,
                                                               nullptr))
      descriptor_ = descriptor;
    attributes_.lpSecurityDescriptor = descriptor_;
  }
  ~TAccountOnly() { ::LocalFree(descriptor_); }
  TAccountOnly(const TAccountOnly&) = delete;
  TAccountOnly& operator=(const TAccountOnly&) = delete;

  // Null when the account or its rights could not be read: there is then no
  // lock that only this account can hold.
  SECURITY_ATTRIBUTES* Get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }
  const std::u16string& Sid() const { return sid_; }

  bool MayOwn(HANDLE mutex) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                          nullptr, &descriptor) != ERROR_SUCCESS)
      return false;
    const bool trusted = owner != nullptr && (::EqualSid(owner, UserSid()) || ::EqualSid(owner, OwnerSid()) ||
                                              ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                                              ::IsWellKnownSid(owner, WinLocalSystemSid));
    ::LocalFree(descriptor);
    return trusted;
  }

 private:
  static std::vector<BYTE> TokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part) {
    DWORD size = 0;
    ::GetTokenInformation(token, part, nullptr, 0, &size);
    std::vector<BYTE> data(size);
    if (size == 0 || !::GetTokenInformation(token, part, data.data(), size, &size)) return {};
    return data;
  }
  PSID UserSid() { return reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid; }
  PSID OwnerSid() { return reinterpret_cast<TOKEN_OWNER*>(owner_.data())->Owner; }

  std::vector<BYTE> user_;
  std::vector<BYTE> owner_;
  std::u16string sid_;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The slot's mutex, made if no process has it open. In the global namespace,
// so that a scheduled run of the account in another session meets its
// person's run; where the account may not make global objects (a restricted
// token, an app container) the session's own is all there is, and such a
// run meets only the runs of its session. Empty with the last error set when
// there is no mutex of ours to use.
TUniqueHandle OpenSlot(const std::u16string& level, int slot, TAccountOnly& security) {
  if (security.Get() == nullptr) return TUniqueHandle();
  const std::u16string name = MutexName(security.Sid(), level, slot);
  for (const std::u16string_view space : {u"Global\\", u"Local\\"}) {
    TUniqueHandle mutex(
        ::CreateMutexExW(security.Get(), Wide(std::u16string(space) + name), 0, kMutexAccess));
    if (mutex && ::GetLastError() == ERROR_ALREADY_EXISTS && !security.MayOwn(mutex.Get())) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return TUniqueHandle();
    }
    if (mutex || ::GetLastError() != ERROR_ACCESS_DENIED) return mutex;
  }
  return TUniqueHandle();
}

// A mutex this thread owns, given back by it.
class TOwnedMutex {
 public:
  explicit TOwnedMutex(TUniqueHandle mutex) : mutex_(std::move(mutex)) {}
  ~TOwnedMutex() {
    if (mutex_) ::ReleaseMutex(mutex_.Get());
  }
  TOwnedMutex(TOwnedMutex&&) = default;
  TOwnedMutex& operator=(TOwnedMutex&&) = delete;

 private:
  TUniqueHandle mutex_;
};

// Takes the levels top down, the last one exclusively, without waiting. A
// mutex left abandoned by a killed run counts as taken: that run is gone,
// and its copies were fail-safe.
TOutcome TakeAll(const std::vector<std::u16string>& levels, std::vector<TOwnedMutex>& owned) {
  TAccountOnly security;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const bool exclusive = i + 1 == levels.size();
    bool taken = false;
    for (int slot = 0; slot < kSlots && (exclusive || !taken); ++slot) {
      TUniqueHandle mutex = OpenSlot(levels[i], slot, security);
      if (!mutex) return {TFolderLock::Result::kUnavailable, ::GetLastError()};
      const DWORD wait = ::WaitForSingleObject(mutex.Get(), 0);
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        owned.emplace_back(std::move(mutex));
        taken = true;
      } else if (wait != WAIT_TIMEOUT) {
        return {TFolderLock::Result::kUnavailable, ::GetLastError()};
      } else if (exclusive) {
        return {TFolderLock::Result::kBusy, ERROR_LOCK_VIOLATION};
      }
    }
    if (!taken) return {TFolderLock::Result::kBusy, ERROR_LOCK_VIOLATION};
  }
  return {TFolderLock::Result::kLocked, ERROR_SUCCESS};
}

// The owning thread: takes the levels, reports, and when it got them all
// keeps them until told to give them back. What it could not complete it
// gives back before reporting, so that the caller's next try does not meet
// it.
void Hold(std::vector<std::u16string> levels, std::promise<TOutcome> reported, std::future<void> release) {
  std::vector<TOwnedMutex> owned;
  const TOutcome outcome = TakeAll(levels, owned);
  if (outcome.result != TFolderLock::Result::kLocked) owned.clear();
  reported.set_value(outcome);
  if (outcome.result == TFolderLock::Result::kLocked) release.wait();
}

}  // namespace

// A mutex belongs to the thread that took it, and a run may give the lock
// back on another thread than the one that took it, so a thread of the
// lock's own owns its mutexes.
struct TFolderLock::THeld {
  std::promise<void> release;
  std::thread owner;

  ~THeld() {
    release.set_value();
    if (owner.joinable()) owner.join();
  }
};

TFolderLock::TFolderLock() = default;
TFolderLock::~TFolderLock() { Unlock(); }

void TFolderLock::Unlock() { held_.reset(); }

TFolderLock::Result TFolderLock::TryLock(std::u16string_view folder) {
  Unlock();
  problem_.clear();
  std::vector<std::u16string> levels = Levels(folder);
  if (levels.empty()) {
    problem_ = u"no folder to lock in " + std::u16string(folder);
    return Result::kUnavailable;
  }

  auto held = std::make_unique<THeld>();
  std::promise<TOutcome> reported;
  std::future<TOutcome> outcome = reported.get_future();
  try {
    held->owner = std::thread(Hold, std::move(levels), std::move(reported), held->release.get_future());
  } catch (const std::exception&) {
    platform::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    problem_ = SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY);
    return Result::kUnavailable;
  }
  const TOutcome taken = outcome.get();
  if (taken.result == Result::kLocked)
    held_ = std::move(held);
  else
    held.reset();  // the thread's end may touch the last error
  if (taken.result == Result::kUnavailable) problem_ = SysErrorMessage(static_cast<int>(taken.error));
  platform::SetLastError(static_cast<int>(taken.error));
  return taken.result;
}

}  // namespace platform
