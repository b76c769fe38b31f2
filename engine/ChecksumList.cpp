/*
 * Converts between checksum entries and the text lines of sha256sum's list format. Parsing cuts
 * the text into lines, takes the digest and name from each and undoes the name's escapes; a line
 * that fails is noted by number and the rest are still read. Writing handles one entry at a time
 * and applies the same escapes in reverse.
 */
#include "engine/ChecksumList.h"

#include <set>

namespace engine {

namespace {

constexpr std::size_t kDigestLength = 64;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char Lower(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

// sha256sum's escapes: a name's backslash, line feed and carriage return.
bool Unescape(std::string_view escaped, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      name += escaped[i];
      continue;
    }
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\': name += '\\'; break;
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// One line without its line end; false when it is no checksum line.
bool ParseLine(std::string_view line, TChecksumEntry& entry) {
  // Without this mark a backslash in the name is literal: a\nb then stays four characters.
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);
  // The digest, a blank, the mode (a blank for text, "*" for binary), a name.
  if (line.size() < kDigestLength + 3 || line[kDigestLength] != ' ' ||
      (line[kDigestLength + 1] != ' ' && line[kDigestLength + 1] != '*'))
    return false;
  entry.Digest.clear();
  for (const char c : line.substr(0, kDigestLength)) {
    if (!IsHexDigit(c)) return false;
    // One case for all digests, so that they compare as plain text.
    entry.Digest += Lower(c);
  }
  // From offset 66; the minimum length of 67 leaves at least one character.
  const std::string_view name = line.substr(kDigestLength + 2);
  if (!escaped) {
    entry.Name = name;
    return true;
  }
  return Unescape(name, entry.Name);
}

}  // namespace

std::string ChecksumLine(const TChecksumEntry& entry) {
  std::string name;
  bool escaped = false;
  for (const char c : entry.Name) {
    switch (c) {
      case '\\': name += "\\\\"; break;
      case '\n': name += "\\n"; break;
      case '\r': name += "\\r"; break;
      // Goes on to the next character, past the flag that the escaping cases set below.
      default: name += c; continue;
    }
    escaped = true;
  }
  return (escaped ? "\\" : "") + entry.Digest + "  " + name + '\n';
}

TChecksumList ParseChecksumList(std::string_view text) {
  TChecksumList list;
  std::set<std::string> names;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Written on Windows by an editor, perhaps.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TChecksumEntry entry;
    // A repeated name counts as a bad line, so the first entry stands. An empty line is bad too.
    if (!ParseLine(line, entry) || !names.insert(entry.Name).second) {
      list.BadLines.push_back(number);
      continue;
    }
    list.Entries.push_back(std::move(entry));
  }
  return list;
}

}  // namespace engine
