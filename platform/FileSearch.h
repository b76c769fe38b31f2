#pragma once
// Folder search with an attribute mask (first, next, close), as an RAII handle.
//
// Attributes on POSIX: read-only = the owner may not write; hidden = the name
// begins with "."; system = neither a regular file nor a folder (fifo, socket,
// device); folder = a directory, links followed only under the link rule of
// FileSystem.h (a link another account owns counts as a file, so that a walk
// for folders passes it over and a copy of it fails with its reason); a
// regular file carries the archive bit, so no entry is ever without
// attributes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileTime.h"

namespace platform {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faNormal = 0x80;
constexpr int faAnyFile = 0x1FF;

struct TSearchRec {
  std::u16string Name;
  int Attr = 0;
  std::int64_t Size = 0;      // exact-path searches only
  TFileTime LastWriteTime{};  // exact-path searches only
};

// A pattern is either a folder followed by "*" (lists the folder, "." and ".."
// included, in the order the file system gives, streaming: nothing is
// collected) or an exact path (finds that one entry, with its size and time).
// Hidden, system and folder entries are returned only when the mask asks for
// them; read-only and archive entries always are. A listing reports each
// entry's kind from the directory itself and looks at the entry only when it
// must (a link, an unknown type), so it does not report sizes, times or the
// read-only bit.
class TFileSearch {
 public:
  TFileSearch();
  ~TFileSearch();
  TFileSearch(const TFileSearch&) = delete;
  TFileSearch& operator=(const TFileSearch&) = delete;

  bool FindFirst(std::u16string_view pattern, int attributeMask);  // false: nothing found or no access
  bool FindNext();
  void Close();

  const TSearchRec& Rec() const { return rec_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  TSearchRec rec_;
};

}  // namespace platform
