/*
 * Keeps registry values as text in the registry export format and converts them to and from typed
 * data. Parse turns the text into a flat list of entries, each holding its raw lines, and Render
 * writes those raw lines back, so comments, blank lines and values that could not be read survive
 * a load and save. A value belongs to the nearest section entry above it, which is why Find and
 * Set walk the list from the top. The typed readers check type and size before decoding, and
 * TRegistryBatch gathers values already encoded as bytes for one Write.
 */
#include "platform/Registry.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/common/RegistryData.h"

namespace platform::common {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRootKey = u"HKEY_CURRENT_USER";

// Date-time values outside the years 100 to 9999 are not dates the window can
// show; a hand-edited file could hold any double, NaN included.
constexpr double kMinDateTime = -657434.0;
// The day after 31 December 9999, so the range check must exclude it.
constexpr double kMaxDateTime = 2958466.0;

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Parsing and writing the export format

std::string_view TrimRight(std::string_view text) {
  // The "\r" goes as well, so that lines ending in CRLF parse like those ending in LF.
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
  // On every failure `text` is left as it was; it advances only once the closing quote is found.
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      // A backslash before any other character, or as the last one, makes the whole text invalid
      // rather than being kept as it stands.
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
  // Eight hex digits fill 32 bits exactly, so the shifts below cannot lose any.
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
    // The size limit keeps the cast below from dropping bits. An empty item, as in "00,,3f" or
    // after a closing comma, fails in ParseHexNumber and rejects the whole list.
    if (item.size() > 2 || !value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    if (comma == std::string_view::npos) return bytes;
    text.remove_prefix(comma + 1);
  }
}

std::string HexBytes(const Bytes& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Holds the longest item, such as ",ff", and its terminating NUL.
    char item[4];
    std::snprintf(item, sizeof item, "%s%02x", i == 0 ? "" : ",", bytes[i]);
    out += item;
  }
  return out;
}

Bytes TextToRegSz(std::u16string_view text) {
  Bytes data;
  for (char16_t c : text) {
    // Low byte first, as the registry stores UTF-16: "A" becomes 41 00, followed by the terminator
    // 00 00.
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
  // Stops short of an odd last byte, which is half a character and is ignored.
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
  // RegSzToText stops at the first NUL, so a missing terminator or anything after it shows up as a
  // size difference. "AB" must take 6 bytes; the same two characters without a NUL take 4 and are
  // refused.
  if ((text.size() + 1) * 2 != data.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Parse splits the content at each "\n" before it looks at quotes, so a break inside the text
    // would cut the entry in two.
    if (c == u'\r' || c == u'\n') return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate needs its low half right behind it. The pair is then stepped over
      // together, so the branch below sees only low halves that stand alone.
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::optional<TRegistryValue> ParseData(std::string_view data) {
  if (!data.empty() && data.front() == '"') {
    const std::optional<std::string> text = TakeQuoted(data);
    // Only blanks may follow the closing quote; other text there makes the value unreadable
    // instead of being dropped.
    if (!text || !TrimRight(data).empty()) return std::nullopt;
    return TRegistryValue{kRegSz, TextToRegSz(FromNative(*text))};
  }
  data = TrimRight(data);
  if (data.starts_with("dword:")) {
    const std::optional<std::uint32_t> value = ParseHexNumber(data.substr(6));
    if (!value) return std::nullopt;
    return TRegistryValue{kRegDword,
                          {static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8),
                           static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 24)}};
  }
  // Plain "hex:" means binary, while "hex(2):41,00,00,00" gives type 2 with four bytes. The number
  // in the brackets is hexadecimal too.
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
    // Other forms, such as "-", give no value. The entry then keeps its name and raw line, but
    // Find passes over it.
    return std::nullopt;
  }
  std::optional<Bytes> bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  return TRegistryValue{type, std::move(*bytes)};
}

// Uses the most readable form that loses nothing. A text that does not fit in quotes, or a dword
// that is not four bytes long, falls through to the hex form with its type number, which can hold
// any bytes.
std::string FormatData(const TRegistryValue& value) {
  if (value.Type == kRegSz && FitsQuotedText(value.Data)) return Quote(ToNative(RegSzToText(value.Data)));
  if (value.Type == kRegDword && value.Data.size() == 4) {
    char text[16];
    // The bytes are stored lowest first but written as a number: 01 00 00 00 becomes
    // "dword:00000001".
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

TExportEntry ParseEntry(std::string raw) {
  TExportEntry entry;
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
    // Parse joins lines only where ContinuesOn has found a "\" at the end, so this removes that
    // character and nothing else.
    line.remove_suffix(1);  // the "\"
    joined += line;
    rest = TrimLeft(rest.substr(newline + 1));
  }
  std::string_view text = TrimRight(joined);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark

  if (text.starts_with('[') && text.ends_with(']')) {
    entry.Kind = TExportEntry::TKind::Section;
    const std::u16string path = FromNative(text.substr(1, text.size() - 2));
    // "[HKEY_CURRENT_USER]" gives an empty key and "[HKEY_CURRENT_USER\A\B]" gives "A\B". Sections
    // under another root leave Key unset, which differs from empty: they match no key, yet still
    // end the section before them.
    if (SameTextAscii(path, kRootKey)) {
      entry.Key = u"";
    } else if (path.size() > kRootKey.size() && path[kRootKey.size()] == u'\\' &&
               SameTextAscii(std::u16string_view(path).substr(0, kRootKey.size()), kRootKey)) {
      entry.Key = NormalizeRegistryKey(std::u16string_view(path).substr(kRootKey.size() + 1));
    }
    return entry;
  }

  std::optional<std::string> name;
  if (text.starts_with('@')) {
    // "@" stands for the key's default value, whose name is empty here. Set writes an empty name
    // back as "@".
    name = "";
    text.remove_prefix(1);
  } else {
    name = TakeQuoted(text);
  }
  text = TrimLeft(text);
  // Headers, comments, blank lines and damaged lines end here and are kept only for their raw
  // text.
  if (!name || !text.starts_with('=')) return entry;
  entry.Kind = TExportEntry::TKind::Value;
  entry.Name = FromNative(*name);
  entry.Value = ParseData(TrimLeft(text.substr(1)));
  return entry;
}

// Whether the physical line continues on the next one: a hex list ending in
// "\" followed by an indented line, as exports wrap long lists. Anything else
// stays one line, so that a cut-off line never swallows the next value.
bool ContinuesOn(const std::string& logical, std::string_view next) {
  // Without a line break rfind gives npos, and adding 1 wraps it to 0, so the whole text is taken.
  const std::string_view last = TrimRight(std::string_view(logical).substr(logical.rfind('\n') + 1));
  const std::size_t equals = logical.find('=');
  return last.ends_with('\\') && equals != std::string::npos &&
         TrimLeft(std::string_view(logical).substr(equals + 1)).starts_with("hex") &&
         (next.starts_with(' ') || next.starts_with('\t'));
}

// For asking whether a raw line is blank or the header, where a "\r" at the end or a byte-order
// mark in front must not count.
std::string_view LineText(std::string_view raw) {
  raw = TrimRight(raw);
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  return raw;
}

// Ignores ASCII case but trims nothing, so `key` must come without outer backslashes, as
// NormalizeRegistryKey leaves it.
bool IsKey(const TExportEntry& entry, std::u16string_view key) {
  return entry.Kind == TExportEntry::TKind::Section && entry.Key && SameTextAscii(*entry.Key, key);
}

Bytes DwordBytes(std::uint32_t bits) {
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

[[noreturn]] void RaiseGetFailure(std::u16string_view name) {
  throw ERegistryException(u"Failed to get data for '" + std::u16string(name) + u"'");
}
[[noreturn]] void RaiseInvalidType(std::u16string_view name) {
  throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'");
}

}  // namespace

std::u16string NormalizeRegistryKey(std::u16string_view key) {
  while (!key.empty() && key.front() == u'\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == u'\\') key.remove_suffix(1);
  return std::u16string(key);
}

TExportDocument TExportDocument::Parse(std::string_view content) {
  TExportDocument document;
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    lines.push_back(content.substr(0, newline));
    // Content that ends in a line break gets no empty last line, so Render, which ends each entry
    // with one, does not add a blank line on every save.
    if (newline == std::string_view::npos) break;
    content.remove_prefix(newline + 1);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string logical(lines[i]);
    while (i + 1 < lines.size() && ContinuesOn(logical, lines[i + 1])) {
      // The break is kept in the raw text, so that a wrapped list is rendered wrapped as before;
      // ParseEntry removes it only from its own joined copy.
      logical += '\n';
      logical += lines[++i];
    }
    document.Entries.push_back(ParseEntry(std::move(logical)));
  }
  return document;
}

std::string TExportDocument::Render() const {
  std::string out;
  const bool hasHeader = !Entries.empty() && LineText(Entries.front().Raw) == kHeader;
  if (!hasHeader) out.append(kHeader).append("\n\n");
  for (const TExportEntry& entry : Entries) out.append(entry.Raw).append("\n");
  return out;
}

bool TExportDocument::HasKey(std::u16string_view key) const {
  for (const TExportEntry& entry : Entries) {
    if (IsKey(entry, key)) return true;
  }
  return false;
}

void TExportDocument::AddKey(std::u16string_view key) {
  // Puts a blank line before the new section, unless the document is empty or already ends in one.
  if (!Entries.empty() && !LineText(Entries.back().Raw).empty()) Entries.push_back(ParseEntry(""));
  const std::u16string path =
      key.empty() ? std::u16string(kRootKey) : std::u16string(kRootKey) + u"\\" + std::u16string(key);
  Entries.push_back(ParseEntry(ToNative(u"[" + path + u"]")));
}

std::optional<TRegistryValue> TExportDocument::Find(std::u16string_view key, std::u16string_view name) const {
  std::optional<TRegistryValue> found;
  bool inKey = false;
  for (const TExportEntry& entry : Entries) {
    if (entry.Kind == TExportEntry::TKind::Section) inKey = IsKey(entry, key);
    // The search goes on after a match, so the last readable value wins when a name or a whole
    // section is repeated. A later duplicate that could not be parsed does not hide an earlier
    // good one.
    if (inKey && entry.Kind == TExportEntry::TKind::Value && entry.Value && SameTextAscii(entry.Name, name)) {
      found = entry.Value;
    }
  }
  return found;
}

// Replaces every entry of that name in the key, including those in repeated sections, with one
// line at the place of the first. A new name goes to the end of the key.
void TExportDocument::Set(std::u16string_view key, std::u16string_view name, const TRegistryValue& value) {
  if (!HasKey(key)) AddKey(key);
  // Built as text and parsed again, so that a new entry has its raw line and its parsed fields
  // just like one read from a file.
  TExportEntry line =
      ParseEntry((name.empty() ? std::string("@") : Quote(ToNative(name))) + "=" + FormatData(value));
  std::optional<std::size_t> place;
  std::optional<std::size_t> endOfKey;
  bool inKey = false;
  for (std::size_t i = 0; i < Entries.size();) {
    const TExportEntry& entry = Entries[i];
    if (entry.Kind == TExportEntry::TKind::Section) inKey = IsKey(entry, key);
    if (inKey && entry.Kind == TExportEntry::TKind::Value && SameTextAscii(entry.Name, name)) {
      // Entries erased later all lie behind this index, so it stays valid for the insertion.
      if (!place) place = i;
      Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
      // The next entry has moved into position i, so i must not advance. `entry` no longer refers
      // to the erased one.
      continue;
    }
    // Blank lines do not count, so a new value lands before the gap that parts this key from the
    // next. With [K], a, a blank line and [L], it goes in at index 2. The section line itself
    // counts, which puts the first value of an empty key right below it.
    if (inKey && !LineText(entry.Raw).empty()) endOfKey = i + 1;
    ++i;
  }
  const std::size_t at = place ? *place : endOfKey.value_or(Entries.size());
  Entries.insert(Entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::u16string RegistryString(std::u16string_view name, const std::optional<TRegistryValue>& value) {
  // A missing value or one without data reads as empty text before its type is looked at, whereas
  // the integer and date readers raise an error when the value is missing.
  if (!value || value->Data.empty()) return {};
  if (value->Type != kRegSz && value->Type != kRegExpandSz) RaiseInvalidType(name);
  return RegSzToText(value->Data);
}

std::int32_t RegistryInteger(std::u16string_view name, const std::optional<TRegistryValue>& value) {
  if (!value) RaiseGetFailure(name);
  if (value->Type != kRegDword || value->Data.size() != 4) RaiseInvalidType(name);
  const Bytes& d = value->Data;
  // The cast brings back the sign that WriteInteger stored as bits: ff ff ff ff reads as -1.
  return static_cast<std::int32_t>(d[0] | d[1] << 8 | d[2] << 16 | static_cast<std::uint32_t>(d[3]) << 24);
}

TDateTime RegistryDateTime(std::u16string_view name, const std::optional<TRegistryValue>& value) {
  if (!value) RaiseGetFailure(name);
  if (value->Type != kRegBinary || value->Data.size() != 8) RaiseInvalidType(name);
  std::uint64_t bits = 0;
  // Starts from the last byte because the lowest is stored first: 00 00 00 00 00 00 f0 3f becomes
  // 1.0.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | value->Data[static_cast<std::size_t>(i)];
  const auto result = std::bit_cast<double>(bits);
  // NaN compares false with both limits and would pass them, so isfinite has to be asked as well.
  if (!std::isfinite(result) || result < kMinDateTime || result >= kMaxDateTime) RaiseInvalidType(name);
  return result;
}

void RaiseRegistrySetFailure(std::u16string_view name) {
  throw ERegistryException(u"Failed to set data for '" + std::u16string(name) + u"'");
}

}  // namespace platform::common

namespace platform {

using common::DwordBytes;
using common::kRegBinary;
using common::kRegDword;
using common::kRegSz;
using common::TextToRegSz;

void TRegistryBatch::WriteString(std::u16string_view name, std::u16string_view value) {
  // Encoded and queued in call order; an empty text still stores its two-byte terminator.
  items_.push_back({std::u16string(name), kRegSz, TextToRegSz(value)});
}

void TRegistryBatch::WriteInteger(std::u16string_view name, std::int32_t value) {
  items_.push_back({std::u16string(name), kRegDword, DwordBytes(static_cast<std::uint32_t>(value))});
}

void TRegistryBatch::WriteBool(std::u16string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistryBatch::WriteDateTime(std::u16string_view name, TDateTime value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::vector<std::uint8_t> data;
  // Lowest byte first, the order RegistryDateTime puts together again, so the double comes back
  // bit for bit.
  for (int shift = 0; shift < 64; shift += 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
  items_.push_back({std::u16string(name), kRegBinary, std::move(data)});
}

// The single writes go through a batch of one, so each value is encoded in one place and reaches
// Write by the same path.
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

// Any number but 0 counts as true, although WriteBool stores only 1 or 0.
bool TRegistry::ReadBool(std::u16string_view name) { return ReadInteger(name) != 0; }

}  // namespace platform
