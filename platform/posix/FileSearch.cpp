#include "platform/FileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueResource.h"
#include "platform/common/SearchMask.h"
#include "platform/posix/TrustedOpen.h"

// Patterns: "<folder>/*" lists the folder; "<folder>/<prefix>*" lists the
// entries whose names begin with <prefix>; anything else names one entry
// exactly. A trailing "*" is the only wildcard, since it is the only one the
// backup uses; "?" and a "*" elsewhere are ordinary name characters, as POSIX
// allows them in names.

namespace platform {

namespace {

struct TDirTraits {
  using THandle = DIR*;
  static DIR* None() { return nullptr; }
  static bool IsValid(DIR* dir) { return dir != nullptr; }
  static bool Close(DIR* dir) { return ::closedir(dir) == 0; }
  static void Discard(DIR* dir) {
    const int error = errno;
    ::closedir(dir);
    errno = error;
  }
};
using TUniqueDir = TUniqueResource<TDirTraits>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// "." and ".." stand for the folder and its parent rather than for hidden
// entries, so they come with a folder mask alone, as callers expect.
bool IsHiddenName(const char* name) { return name[0] == '.' && !IsDotOrDotDot(name); }

int KindAttributes(mode_t mode) {
  if (S_ISDIR(mode)) return faDirectory;
  if (S_ISREG(mode)) return faArchive;
  return faSysFile;
}

// The kind of an entry the folder did not tell, or that is a link. A link is
// followed only under the link rule. One that may not be followed counts as a
// file: a walk for folders passes it over, and a copy of it fails with the
// reason, so it is neither entered nor silently lost.
bool EntryAttributes(int folder, const char* name, int& attributes) {
  struct stat st {};
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    if (!posix::IsTrustedLinkOwner(st.st_uid)) {
      attributes = faArchive;
      return true;
    }
    const posix::TUniqueFd target = posix::OpenTrustedAt(folder, name, O_PATH);
    if (!target) {
      // A link that leads nowhere, or on to another account's link.
      attributes = GetLastError() == kErrorLinkNotFollowed ? faArchive : faSysFile;
      return true;
    }
    if (fstat(target.Get(), &st) != 0) return false;
  }
  attributes = KindAttributes(st.st_mode);
  return true;
}

}  // namespace

struct TFileSearch::State {
  TUniqueDir dir;
  std::string prefix;  // the bytes every listed name begins with
  int mask = 0;
};

TFileSearch::TFileSearch() = default;
TFileSearch::~TFileSearch() = default;

void TFileSearch::Close() { state_.reset(); }

bool TFileSearch::FindFirst(std::u16string_view pattern, int attributeMask) {
  Close();
  rec_ = TSearchRec{};
  std::string native = ToNative(pattern);

  if (!native.empty() && native.back() == '*') {
    std::size_t slash = native.rfind('/', native.size() - 1);
    std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto state = std::make_unique<State>();
    state->prefix = native.substr(nameStart, native.size() - 1 - nameStart);
    state->mask = attributeMask;
    posix::TUniqueFd fd = posix::OpenTrusted(folder, O_RDONLY | O_DIRECTORY);
    if (!fd) return false;
    state->dir.Reset(fdopendir(fd.Get()));
    if (!state->dir) {
      SetLastError(errno);
      return false;
    }
    fd.Release();  // the listing owns it now
    state_ = std::move(state);
    if (FindNext()) return true;
    int error = GetLastError();
    Close();
    SetLastError(error);
    return false;
  }

  // One look at an exact path, links followed under the link rule.
  struct stat st {};
  if (!posix::StatTrusted(native, st)) return false;
  std::string_view name = native;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && name.size() > 1) name.remove_prefix(slash + 1);
  std::string nameText(name);
  int attributes = KindAttributes(st.st_mode);
  if (IsHiddenName(nameText.c_str())) attributes |= faHidden;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
  if (!common::MaskAdmits(attributes, attributeMask)) {
    SetLastError(ENOENT);
    return false;
  }
  rec_.Name = FromNative(nameText);
  rec_.Attr = attributes;
  rec_.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
  rec_.LastWriteTime = st.st_mtim;
  return true;
}

bool TFileSearch::FindNext() {
  if (!state_) {
    SetLastError(EBADF);
    return false;
  }
  DIR* dir = state_->dir.Get();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      SetLastError(errno != 0 ? errno : ENOENT);
      return false;
    }
    const char* name = entry->d_name;
    if (!state_->prefix.empty() && std::strncmp(name, state_->prefix.c_str(), state_->prefix.size()) != 0)
      continue;

    // The folder tells the kind of most entries; only a link or an entry of
    // unknown kind costs a look at the entry itself.
    int attributes = 0;
    switch (entry->d_type) {
      case DT_DIR: attributes = faDirectory; break;
      case DT_REG: attributes = faArchive; break;
      case DT_LNK:
      case DT_UNKNOWN:
        if (!EntryAttributes(dirfd(dir), name, attributes)) continue;  // gone since the folder was read
        break;
      default: attributes = faSysFile; break;
    }
    if (IsHiddenName(name)) attributes |= faHidden;
    if (!common::MaskAdmits(attributes, state_->mask)) continue;

    rec_.Name = FromNative(name);
    rec_.Attr = attributes;
    return true;
  }
}

}  // namespace platform
