#include "platform/FileSearch.h"

#include "platform/win32/WindowsApi.h"

#include "platform/SystemError.h"
#include "platform/common/SearchMask.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

// The listing is FindFirstFileW's: each entry comes with its attributes, size
// and times from the folder itself, so no entry costs a look of its own,
// except a reparse point, whose owner the link rule must know.

namespace platform {

namespace {

constexpr DWORD kAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A folder reparse point (junction, folder link) that the link rule does not
// let us follow counts as a file, as a foreign link does on POSIX: a walk for
// folders passes it over, and a copy of it fails with the reason.
int EntryAttributes(const std::u16string& folder, const WIN32_FIND_DATAW& data) {
  int attributes = static_cast<int>(data.dwFileAttributes & kAttributeBits);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !IsDotOrDotDot(data.cFileName) &&
      !win32::MayFollow(folder + reinterpret_cast<const char16_t*>(data.cFileName))) {
    attributes = (attributes & ~faDirectory) | faArchive;
  }
  if (attributes == 0) attributes = faNormal;  // no entry is without attributes
  return attributes;
}

}  // namespace

struct TFileSearch::State {
  win32::TUniqueFindHandle find;
  std::u16string folder;  // extended form, with a trailing separator
  int mask = 0;
  WIN32_FIND_DATAW data{};
  bool pending = false;  // data holds an entry not yet looked at
};

TFileSearch::TFileSearch() = default;
TFileSearch::~TFileSearch() = default;

void TFileSearch::Close() { state_.reset(); }

bool TFileSearch::FindFirst(std::u16string_view pattern, int attributeMask) {
  Close();
  rec_ = TSearchRec{};
  std::u16string extended = win32::ExtendedPath(pattern);
  if (extended.empty()) return false;
  // The full path drops a trailing "*" no more than "\" before it.
  auto state = std::make_unique<State>();
  state->mask = attributeMask;
  const std::size_t slash = extended.rfind(u'\\');
  state->folder = extended.substr(0, slash + 1);
  state->find.Reset(::FindFirstFileW(Wide(extended), &state->data));
  if (!state->find) return false;
  state->pending = true;
  state_ = std::move(state);
  if (FindNext()) return true;
  const int error = GetLastError();
  Close();
  // An exact name the mask leaves out is not found, as on POSIX.
  SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
  return false;
}

bool TFileSearch::FindNext() {
  if (!state_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  for (;;) {
    if (!state_->pending && !::FindNextFileW(state_->find.Get(), &state_->data)) return false;
    state_->pending = false;
    const WIN32_FIND_DATAW& data = state_->data;
    const int attributes = EntryAttributes(state_->folder, data);
    if (!common::MaskAdmits(attributes, state_->mask)) continue;
    rec_.Name = reinterpret_cast<const char16_t*>(data.cFileName);
    rec_.Attr = attributes;
    rec_.Size = (attributes & faDirectory) != 0
                    ? 0
                    : static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                                data.nFileSizeLow);
    rec_.LastWriteTime = win32::FromFileTime(data.ftLastWriteTime);
    return true;
  }
}

}  // namespace platform
