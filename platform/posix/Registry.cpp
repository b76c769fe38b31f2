// The settings store on POSIX: one per-user text file in the registry-export
// format (common/RegistryData.h), "$XDG_CONFIG_HOME/tarnivox-backup/settings.reg".
//
// Every write replaces the file atomically, so a crash never leaves it half
// written, and reads it afresh under a lock shared with other instances, so
// that two instances saving at once never lose what the other wrote.
//
// On Windows the current user's key always opens. Here a service account may
// have no home, or a read-only one: a store that can be neither read nor made
// then reads as an empty key, as on a first start, and its writes fail with
// the registry's message.

#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemError.h"
#include "platform/common/RegistryData.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/TrustedOpen.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

namespace {

using common::RaiseRegistrySetFailure;
using common::TExportDocument;
using common::TRegistryValue;

constexpr std::string_view kFolderName = "tarnivox-backup";
constexpr std::string_view kFileName = "settings.reg";
constexpr std::string_view kLockFileName = ".settings.reg.lock";
// Another instance holds the lock only for one read-modify-write of a small
// file; one that holds it longer is stuck, and waiting for it must not keep
// an unattended run from ending.
constexpr std::chrono::seconds kLockWait{10};

struct TLocation {
  std::string Folder;
  std::string File;
  std::string LockFile;
  // The folder above Folder that is never made: the home folder, if the
  // store lies below it.
  std::string Existing;
};

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// $XDG_CONFIG_HOME (only when absolute, as the base-directory rules say),
// else $HOME/.config, else the account's home folder + "/.config".
std::optional<TLocation> SettingsLocation() {
  std::string configHome;
  std::string home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    configHome = xdg;
  } else {
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] == '/') {
      home = variable;
    } else {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* result = nullptr;
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
          result->pw_dir == nullptr || result->pw_dir[0] != '/') {
        return std::nullopt;
      }
      home = result->pw_dir;
    }
    home = WithoutTrailingSlashes(home);
    configHome = home == "/" ? "/.config" : home + "/.config";
  }
  configHome = WithoutTrailingSlashes(configHome);
  TLocation location;
  location.Folder = configHome + "/" + std::string(kFolderName);
  location.File = location.Folder + "/" + std::string(kFileName);
  location.LockFile = location.Folder + "/" + std::string(kLockFileName);
  location.Existing = home;
  return location;
}

enum class TReadResult { Ok, Missing, Failed };

TReadResult ReadWholeFile(const std::string& path, std::string& content) {
  const posix::TUniqueFd file = posix::OpenRegular(path, O_RDONLY);
  if (!file) return GetLastError() == ENOENT ? TReadResult::Missing : TReadResult::Failed;
  content.clear();
  char buffer[16384];
  while (true) {
    const ssize_t n = posix::ReadSome(file.Get(), buffer, sizeof buffer);
    if (n < 0) return TReadResult::Failed;
    if (n == 0) return TReadResult::Ok;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

// Creates the store's folder and any missing folder above it, private to the
// user as the base-directory rules ask for a configuration home. A home folder
// that does not exist is not made: that is how an account without one is set
// up ("/nonexistent"), and a run as root must not make it exist.
bool CreateFolders(const TLocation& location) {
  const std::string& folder = location.Folder;
  const std::size_t from = location.Existing.size() <= 1 ? 1 : location.Existing.size() + 1;
  for (std::size_t slash = folder.find('/', from);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    struct stat info {};
    if (::mkdir(part.c_str(), 0700) != 0 &&
        (errno != EEXIST || ::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// A temporary file beside the target, flushed to the disk, then renamed over
// it: readers see the old file or the new one, never a part of either.
bool WriteFileAtomically(const TLocation& location, std::string_view content) {
  std::string temporary = location.Folder + "/." + std::string(kFileName) + ".XXXXXX";
  posix::TUniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file) return false;
  bool ok = posix::WriteAll(file.Get(), content);
  ok = ok && ::fsync(file.Get()) == 0;
  ok = file.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), location.File.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const posix::TUniqueFd folder(::open(location.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.Get());
  return true;
}

// Keeps the other instances out of the store's read-modify-write: an advisory
// lock on a file of its own beside the store, since the store itself is
// replaced at every write. Where no lock can be had at all (a lock file that
// cannot be opened, a file system without locks) the write goes on without
// one, as a lock guards against a rare race and must not cost the settings;
// only a lock that another instance holds for too long fails the write.
class TStoreLock {
 public:
  explicit TStoreLock(const TLocation& location) : file_(Open(location.LockFile)) {
    if (!file_) return;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) return;
      if (std::chrono::steady_clock::now() >= deadline) {
        acquired_ = false;
        return;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }

  // Whether the write may go on.
  bool Acquired() const { return acquired_; }

 private:
  // A fifo at the lock's name must not hold the open: refused, it leaves
  // the write without a lock, like a lock file that cannot be opened.
  static posix::TUniqueFd Open(const std::string& path) {
    posix::TUniqueFd fd = posix::OpenRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    return fd ? std::move(fd) : posix::OpenRegular(path, O_RDONLY | O_NOFOLLOW);
  }

  posix::TUniqueFd file_;  // closing it releases the lock
  bool acquired_ = true;
};

// Reads the file afresh under the lock, lets change edit it and writes it
// back when change reports an edit, so that what another instance wrote in
// the meantime is kept. The document as it now stands in the file; none when
// the file could not be read or written.
std::optional<TExportDocument> ChangeFile(const TLocation& location,
                                          const std::function<bool(TExportDocument&)>& change) {
  if (!CreateFolders(location)) return std::nullopt;
  const TStoreLock lock(location);
  if (!lock.Acquired()) return std::nullopt;
  std::string content;
  const TReadResult read = ReadWholeFile(location.File, content);
  // An unreadable file must not be replaced by one that holds only our values.
  if (read == TReadResult::Failed) return std::nullopt;
  TExportDocument document = read == TReadResult::Ok ? TExportDocument::Parse(content) : TExportDocument{};
  if (change(document) && !WriteFileAtomically(location, document.Render())) return std::nullopt;
  return document;
}

struct TPendingValue {
  std::u16string Name;
  TRegistryValue Value;
};

}  // namespace

struct TRegistry::State {
  bool Open = false;
  std::u16string Key;
  std::optional<TLocation> Location;  // none: the store has no place, and every write fails
  TExportDocument Document;           // as read when the key was opened or last written

  std::optional<TRegistryValue> Find(std::u16string_view name) const {
    if (!Open) return std::nullopt;
    return Document.Find(Key, name);
  }

  void Write(const std::vector<TPendingValue>& values) {
    if (values.empty()) return;
    if (!Open || !Location) RaiseRegistrySetFailure(values.front().Name);
    // A line break in a name would end its line in the file early: the
    // batch ends at such a value, as a run of single writes would.
    std::size_t writable = 0;
    while (writable < values.size() && values[writable].Name.find_first_of(u"\r\n") == std::u16string::npos) {
      ++writable;
    }
    if (writable > 0) {
      std::optional<TExportDocument> written = ChangeFile(*Location, [&](TExportDocument& document) {
        for (std::size_t i = 0; i < writable; ++i) document.Set(Key, values[i].Name, values[i].Value);
        return true;
      });
      if (!written) RaiseRegistrySetFailure(values.front().Name);
      Document = std::move(*written);
    }
    if (writable < values.size()) RaiseRegistrySetFailure(values[writable].Name);
  }
};

TRegistry::TRegistry() : state_(std::make_unique<State>()) {}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(std::u16string_view key, bool canCreate) {
  CloseKey();
  const std::u16string path = common::NormalizeRegistryKey(key);
  // A line break or "]" would end the key's line in the file early.
  if (path.find_first_of(u"\r\n]") != std::u16string::npos) return false;
  const std::optional<TLocation> location = SettingsLocation();

  std::string content;
  const TReadResult read = location ? ReadWholeFile(location->File, content) : TReadResult::Failed;
  TExportDocument document = read == TReadResult::Ok ? TExportDocument::Parse(content) : TExportDocument{};
  if (!document.HasKey(path)) {
    if (!canCreate) return false;
    // Whether it can be made or not, the key opens; if not, it reads as empty.
    if (location && read != TReadResult::Failed) {
      std::optional<TExportDocument> created = ChangeFile(*location, [&](TExportDocument& current) {
        if (current.HasKey(path)) return false;
        current.AddKey(path);
        return true;
      });
      if (created) document = std::move(*created);
    }
  }
  state_->Open = true;
  state_->Key = path;
  state_->Location = location;
  state_->Document = std::move(document);
  return true;
}

void TRegistry::CloseKey() {
  state_->Open = false;
  state_->Key.clear();
  state_->Location.reset();
  state_->Document = {};
}

void TRegistry::Write(const TRegistryBatch& batch) {
  std::vector<TPendingValue> values;
  values.reserve(batch.items_.size());
  for (const TRegistryBatch::TItem& item : batch.items_)
    values.push_back({item.Name, TRegistryValue{item.Type, item.Data}});
  state_->Write(values);
}

std::u16string TRegistry::ReadString(std::u16string_view name) {
  return common::RegistryString(name, state_->Find(name));
}

std::int32_t TRegistry::ReadInteger(std::u16string_view name) {
  return common::RegistryInteger(name, state_->Find(name));
}

TDateTime TRegistry::ReadDateTime(std::u16string_view name) {
  return common::RegistryDateTime(name, state_->Find(name));
}

}  // namespace platform
