#pragma once
// A day folder's checksum list, in the format coreutils' sha256sum writes
// and checks ("<64 hex digits>  <name>", one line per file), so that anyone
// can confirm the archive with a program that is not ours. Names are the
// files' paths from the destination's root, "/" between their parts on every
// system; a name holding a backslash, a line feed or a carriage return is
// written escaped, as sha256sum does. Pure text: the run reads and writes
// the lists (Verify.cpp).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TChecksumEntry {
  std::string Digest;  // 64 lower-case hexadecimal digits
  std::string Name;    // as the file system spells it (UTF-8 on Windows)
};

struct TChecksumList {
  std::vector<TChecksumEntry> Entries;  // in the list's order
  // The lines (from 1) that are no checksum line, or name a file a second time.
  std::vector<std::size_t> BadLines;
};

std::string ChecksumLine(const TChecksumEntry& entry);
TChecksumList ParseChecksumList(std::string_view text);

}  // namespace engine
