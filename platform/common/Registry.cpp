// The settings store on POSIX: one per-user text file in the registry-export
// format, "$XDG_CONFIG_HOME/tarnivox-backup/settings.reg":
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Velqor, Inc.\Tarnivox Backup]
//   "Source Path"="/data/rec"
//   "Maximum Days"=dword:0000000a
//   "Start Time"=hex:00,00,00,00,00,00,e0,3f
//
// Values keep the registry's types and byte forms. The file may hold other
// keys and values, and lines a person typed; a write changes only the one
// value it writes and copies every other line byte for byte, including lines
// that do not parse (which read as absent values). Every write replaces the
// file atomically, so a crash never leaves it half written, and reads it
// afresh under a lock shared with other instances, so that two instances
// saving at once never lose what the other wrote.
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
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRootKey = u"HKEY_CURRENT_USER";
constexpr std::string_view kFolderName = "tarnivox-backup";
constexpr std::string_view kFileName = "settings.reg";
constexpr std::string_view kLockFileName = ".settings.reg.lock";
// Another instance holds the lock only for one read-modify-write of a small
// file; one that holds it longer is stuck, and waiting for it must not keep
// an unattended run from ending.
constexpr std::chrono::seconds kLockWait{10};

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// Date-time values outside the years 100 to 9999 are not dates the window can
// show; a hand-edited file could hold any double, NaN included.
constexpr double kMinDateTime = -657434.0;
constexpr double kMaxDateTime = 2958466.0;

using Bytes = std::vector<std::uint8_t>;

struct TValue {
  std::uint32_t Type = 0;
  Bytes Data;
};

// ---------------------------------------------------------------------------
// Parsing and writing the export format

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text in which \\ and \" stand for \ and ", advancing past
// the closing quote. The text must begin with the opening quote.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return std::nullopt;
      out += text[++i];
    } else {
      out += c;
    }
  }
  return std::nullopt;  // no closing quote: a cut-off line
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

std::optional<std::uint32_t> ParseHexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "00,e0,3f" (continuations already joined); an empty list is no bytes.
std::optional<Bytes> ParseHexBytes(std::string_view text) {
  Bytes bytes;
  text = TrimLeft(TrimRight(text));
  if (text.empty()) return bytes;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = TrimLeft(TrimRight(text.substr(0, comma)));
    const std::optional<std::uint32_t> value = ParseHexNumber(item);
    if (item.size() > 2 || !value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    if (comma == std::string_view::npos) return bytes;
    text.remove_prefix(comma + 1);
  }
}

std::string HexBytes(const Bytes& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char item[4];
    std::snprintf(item, sizeof item, "%s%02x", i == 0 ? "" : ",", bytes[i]);
    out += item;
  }
  return out;
}

Bytes TextToRegSz(std::u16string_view text) {
  Bytes data;
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// The text of a REG_SZ value up to its first NUL.
std::u16string RegSzToText(const Bytes& data) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// Whether a REG_SZ value can be written as a quoted text and read back
// unchanged: one terminating NUL, no line breaks, no lone surrogates.
bool FitsQuotedText(const Bytes& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  const std::u16string text = RegSzToText(data);
  if ((text.size() + 1) * 2 != data.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::optional<TValue> ParseData(std::string_view data) {
  if (!data.empty() && data.front() == '"') {
    const std::optional<std::string> text = TakeQuoted(data);
    if (!text || !TrimRight(data).empty()) return std::nullopt;
    return TValue{kRegSz, TextToRegSz(FromNative(*text))};
  }
  data = TrimRight(data);
  if (data.starts_with("dword:")) {
    const std::optional<std::uint32_t> value = ParseHexNumber(data.substr(6));
    if (!value) return std::nullopt;
    return TValue{kRegDword,
                  {static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8),
                   static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 24)}};
  }
  std::uint32_t type = kRegBinary;
  if (data.starts_with("hex(")) {
    const std::size_t close = data.find("):");
    const std::optional<std::uint32_t> number =
        close == std::string_view::npos ? std::nullopt : ParseHexNumber(data.substr(4, close - 4));
    if (!number) return std::nullopt;
    type = *number;
    data.remove_prefix(close + 2);
  } else if (data.starts_with("hex:")) {
    data.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  std::optional<Bytes> bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  return TValue{type, std::move(*bytes)};
}

std::string FormatData(const TValue& value) {
  if (value.Type == kRegSz && FitsQuotedText(value.Data)) return Quote(ToNative(RegSzToText(value.Data)));
  if (value.Type == kRegDword && value.Data.size() == 4) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x",
                  static_cast<unsigned>(value.Data[0] | value.Data[1] << 8 | value.Data[2] << 16 |
                                        static_cast<std::uint32_t>(value.Data[3]) << 24));
    return text;
  }
  if (value.Type == kRegBinary) return "hex:" + HexBytes(value.Data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.Type));
  return prefix + HexBytes(value.Data);
}

// A key path relative to the root: no leading or trailing "\".
std::u16string NormalizeKey(std::u16string_view key) {
  while (!key.empty() && key.front() == u'\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == u'\\') key.remove_suffix(1);
  return std::u16string(key);
}

// One logical line of the file as it stands there (physical lines of a
// continued hex list joined by "\n"), with what it says where it parses.
struct TEntry {
  enum class TKind { Other, Section, Value };
  std::string Raw;
  TKind Kind = TKind::Other;
  std::optional<std::u16string> Key;  // Section: the key below our root; none for other roots
  std::u16string Name;                // Value: the value name ("" for "@")
  std::optional<TValue> Value;        // Value: none when the data does not parse
};

TEntry ParseEntry(std::string raw) {
  TEntry entry;
  entry.Raw = std::move(raw);
  // A continued hex list reads as one line without the "\", the line break
  // and the next line's indent.
  std::string joined;
  std::string_view rest = entry.Raw;
  while (true) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = TrimRight(rest.substr(0, newline));
    if (newline == std::string_view::npos) {
      joined += line;
      break;
    }
    line.remove_suffix(1);  // the "\"
    joined += line;
    rest = TrimLeft(rest.substr(newline + 1));
  }
  std::string_view text = TrimRight(joined);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark

  if (text.starts_with('[') && text.ends_with(']')) {
    entry.Kind = TEntry::TKind::Section;
    const std::u16string path = FromNative(text.substr(1, text.size() - 2));
    if (SameTextAscii(path, kRootKey)) {
      entry.Key = u"";
    } else if (path.size() > kRootKey.size() && path[kRootKey.size()] == u'\\' &&
               SameTextAscii(std::u16string_view(path).substr(0, kRootKey.size()), kRootKey)) {
      entry.Key = NormalizeKey(std::u16string_view(path).substr(kRootKey.size() + 1));
    }
    return entry;
  }

  std::optional<std::string> name;
  if (text.starts_with('@')) {
    name = "";
    text.remove_prefix(1);
  } else {
    name = TakeQuoted(text);
  }
  text = TrimLeft(text);
  if (!name || !text.starts_with('=')) return entry;
  entry.Kind = TEntry::TKind::Value;
  entry.Name = FromNative(*name);
  entry.Value = ParseData(TrimLeft(text.substr(1)));
  return entry;
}

// Whether the physical line continues on the next one: a hex list ending in
// "\" followed by an indented line, as exports wrap long lists. Anything else
// stays one line, so that a cut-off line never swallows the next value.
bool ContinuesOn(const std::string& logical, std::string_view next) {
  const std::string_view last = TrimRight(std::string_view(logical).substr(logical.rfind('\n') + 1));
  const std::size_t equals = logical.find('=');
  return last.ends_with('\\') && equals != std::string::npos &&
         TrimLeft(std::string_view(logical).substr(equals + 1)).starts_with("hex") &&
         (next.starts_with(' ') || next.starts_with('\t'));
}

struct TDocument {
  std::vector<TEntry> Entries;

  static TDocument Parse(std::string_view content) {
    TDocument document;
    std::vector<std::string_view> lines;
    while (!content.empty()) {
      const std::size_t newline = content.find('\n');
      lines.push_back(content.substr(0, newline));
      if (newline == std::string_view::npos) break;
      content.remove_prefix(newline + 1);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string logical(lines[i]);
      while (i + 1 < lines.size() && ContinuesOn(logical, lines[i + 1])) {
        logical += '\n';
        logical += lines[++i];
      }
      document.Entries.push_back(ParseEntry(std::move(logical)));
    }
    return document;
  }

  std::string Render() const {
    std::string out;
    const bool hasHeader = !Entries.empty() && LineText(Entries.front().Raw) == kHeader;
    if (!hasHeader) out.append(kHeader).append("\n\n");
    for (const TEntry& entry : Entries) out.append(entry.Raw).append("\n");
    return out;
  }

  static std::string_view LineText(std::string_view raw) {
    raw = TrimRight(raw);
    if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    return raw;
  }

  static bool IsKey(const TEntry& entry, std::u16string_view key) {
    return entry.Kind == TEntry::TKind::Section && entry.Key && SameTextAscii(*entry.Key, key);
  }

  bool HasKey(std::u16string_view key) const {
    for (const TEntry& entry : Entries) {
      if (IsKey(entry, key)) return true;
    }
    return false;
  }

  void AddKey(std::u16string_view key) {
    if (!Entries.empty() && !LineText(Entries.back().Raw).empty()) Entries.push_back(ParseEntry(""));
    const std::u16string path =
        key.empty() ? std::u16string(kRootKey) : std::u16string(kRootKey) + u"\\" + std::u16string(key);
    Entries.push_back(ParseEntry(ToNative(u"[" + path + u"]")));
  }

  // The value as the registry would hold it after importing the file: the
  // last line of that name in any section of the key that parses.
  std::optional<TValue> Find(std::u16string_view key, std::u16string_view name) const {
    std::optional<TValue> found;
    bool inKey = false;
    for (const TEntry& entry : Entries) {
      if (entry.Kind == TEntry::TKind::Section) inKey = IsKey(entry, key);
      if (inKey && entry.Kind == TEntry::TKind::Value && entry.Value && SameTextAscii(entry.Name, name)) {
        found = entry.Value;
      }
    }
    return found;
  }

  // Replaces every line of that name in the key, parsed or not, by one line
  // at the place of the first; a new name goes after the key's last value.
  void Set(std::u16string_view key, std::u16string_view name, const TValue& value) {
    if (!HasKey(key)) AddKey(key);
    TEntry line =
        ParseEntry((name.empty() ? std::string("@") : Quote(ToNative(name))) + "=" + FormatData(value));
    std::optional<std::size_t> place;
    std::optional<std::size_t> endOfKey;
    bool inKey = false;
    for (std::size_t i = 0; i < Entries.size();) {
      const TEntry& entry = Entries[i];
      if (entry.Kind == TEntry::TKind::Section) inKey = IsKey(entry, key);
      if (inKey && entry.Kind == TEntry::TKind::Value && SameTextAscii(entry.Name, name)) {
        if (!place) place = i;
        Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (inKey && !LineText(entry.Raw).empty()) endOfKey = i + 1;
      ++i;
    }
    const std::size_t at = place ? *place : endOfKey.value_or(Entries.size());
    Entries.insert(Entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
};

// ---------------------------------------------------------------------------
// The file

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
  // Without O_NONBLOCK a fifo in the store's place would hold the open for ever.
  const posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return TReadResult::Failed;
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
  posix::UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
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
  const posix::UniqueFd folder(::open(location.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
  static posix::UniqueFd Open(const std::string& path) {
    posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd ? std::move(fd) : posix::UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  }

  posix::UniqueFd file_;  // closing it releases the lock
  bool acquired_ = true;
};

// Reads the file afresh under the lock, lets change edit it and writes it
// back when change reports an edit, so that what another instance wrote in
// the meantime is kept. The document as it now stands in the file; none when
// the file could not be read or written.
std::optional<TDocument> ChangeFile(const TLocation& location,
                                    const std::function<bool(TDocument&)>& change) {
  if (!CreateFolders(location)) return std::nullopt;
  const TStoreLock lock(location);
  if (!lock.Acquired()) return std::nullopt;
  std::string content;
  const TReadResult read = ReadWholeFile(location.File, content);
  // An unreadable file must not be replaced by one that holds only our values.
  if (read == TReadResult::Failed) return std::nullopt;
  TDocument document = read == TReadResult::Ok ? TDocument::Parse(content) : TDocument{};
  if (change(document) && !WriteFileAtomically(location, document.Render())) return std::nullopt;
  return document;
}

Bytes DwordBytes(std::uint32_t bits) {
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

struct TPendingValue {
  std::u16string Name;
  TValue Value;
};

[[noreturn]] void RaiseSetFailure(std::u16string_view name) {
  throw ERegistryException(u"Failed to set data for '" + std::u16string(name) + u"'");
}
[[noreturn]] void RaiseGetFailure(std::u16string_view name) {
  throw ERegistryException(u"Failed to get data for '" + std::u16string(name) + u"'");
}
[[noreturn]] void RaiseInvalidType(std::u16string_view name) {
  throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'");
}

}  // namespace

struct TRegistry::State {
  bool Open = false;
  std::u16string Key;
  std::optional<TLocation> Location;  // none: the store has no place, and every write fails
  TDocument Document;                 // as read when the key was opened or last written

  std::optional<TValue> Find(std::u16string_view name) const {
    if (!Open) return std::nullopt;
    return Document.Find(Key, name);
  }

  void Write(const std::vector<TPendingValue>& values) {
    if (values.empty()) return;
    if (!Open || !Location) RaiseSetFailure(values.front().Name);
    // A line break in a name would end its line in the file early: the
    // batch ends at such a value, as a run of single writes would.
    std::size_t writable = 0;
    while (writable < values.size() && values[writable].Name.find_first_of(u"\r\n") == std::u16string::npos) {
      ++writable;
    }
    if (writable > 0) {
      std::optional<TDocument> written = ChangeFile(*Location, [&](TDocument& document) {
        for (std::size_t i = 0; i < writable; ++i) document.Set(Key, values[i].Name, values[i].Value);
        return true;
      });
      if (!written) RaiseSetFailure(values.front().Name);
      Document = std::move(*written);
    }
    if (writable < values.size()) RaiseSetFailure(values[writable].Name);
  }
};

void TRegistryBatch::WriteString(std::u16string_view name, std::u16string_view value) {
  items_.push_back({std::u16string(name), kRegSz, TextToRegSz(value)});
}

void TRegistryBatch::WriteInteger(std::u16string_view name, std::int32_t value) {
  items_.push_back({std::u16string(name), kRegDword, DwordBytes(static_cast<std::uint32_t>(value))});
}

void TRegistryBatch::WriteBool(std::u16string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistryBatch::WriteDateTime(std::u16string_view name, TDateTime value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  Bytes data;
  for (int shift = 0; shift < 64; shift += 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
  items_.push_back({std::u16string(name), kRegBinary, std::move(data)});
}

TRegistry::TRegistry() : state_(std::make_unique<State>()) {}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(std::u16string_view key, bool canCreate) {
  CloseKey();
  const std::u16string path = NormalizeKey(key);
  // A line break or "]" would end the key's line in the file early.
  if (path.find_first_of(u"\r\n]") != std::u16string::npos) return false;
  const std::optional<TLocation> location = SettingsLocation();

  std::string content;
  const TReadResult read = location ? ReadWholeFile(location->File, content) : TReadResult::Failed;
  TDocument document = read == TReadResult::Ok ? TDocument::Parse(content) : TDocument{};
  if (!document.HasKey(path)) {
    if (!canCreate) return false;
    // Whether it can be made or not, the key opens; if not, it reads as empty.
    if (location && read != TReadResult::Failed) {
      std::optional<TDocument> created = ChangeFile(*location, [&](TDocument& current) {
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
    values.push_back({item.Name, TValue{item.Type, item.Data}});
  state_->Write(values);
}

void TRegistry::WriteString(std::u16string_view name, std::u16string_view value) {
  TRegistryBatch batch;
  batch.WriteString(name, value);
  Write(batch);
}

void TRegistry::WriteInteger(std::u16string_view name, std::int32_t value) {
  TRegistryBatch batch;
  batch.WriteInteger(name, value);
  Write(batch);
}

void TRegistry::WriteBool(std::u16string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteDateTime(std::u16string_view name, TDateTime value) {
  TRegistryBatch batch;
  batch.WriteDateTime(name, value);
  Write(batch);
}

std::u16string TRegistry::ReadString(std::u16string_view name) {
  const std::optional<TValue> value = state_->Find(name);
  if (!value || value->Data.empty()) return {};
  if (value->Type != kRegSz && value->Type != kRegExpandSz) RaiseInvalidType(name);
  return RegSzToText(value->Data);
}

std::int32_t TRegistry::ReadInteger(std::u16string_view name) {
  const std::optional<TValue> value = state_->Find(name);
  if (!value) RaiseGetFailure(name);
  if (value->Type != kRegDword || value->Data.size() != 4) RaiseInvalidType(name);
  const Bytes& d = value->Data;
  return static_cast<std::int32_t>(d[0] | d[1] << 8 | d[2] << 16 | static_cast<std::uint32_t>(d[3]) << 24);
}

bool TRegistry::ReadBool(std::u16string_view name) { return ReadInteger(name) != 0; }

TDateTime TRegistry::ReadDateTime(std::u16string_view name) {
  const std::optional<TValue> value = state_->Find(name);
  if (!value) RaiseGetFailure(name);
  if (value->Type != kRegBinary || value->Data.size() != 8) RaiseInvalidType(name);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | value->Data[static_cast<std::size_t>(i)];
  const auto result = std::bit_cast<double>(bits);
  if (!std::isfinite(result) || result < kMinDateTime || result >= kMaxDateTime) RaiseInvalidType(name);
  return result;
}

}  // namespace platform
