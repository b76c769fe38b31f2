/*
 * Builds a version block as one byte vector of nested parts, each with a header, a key, an
 * optional value and children. BuildVersionBlock nests its AppendPart calls as lambdas, so
 * children are written straight into that vector, after the parent's value and before the parent's
 * length is patched in. Writing in place also keeps the alignment right, since it is measured from
 * the start of the whole block. Words are stored low byte first.
 */
#include "platform/VersionBlock.h"

#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

constexpr std::uint16_t kBinaryValue = 0;
constexpr std::uint16_t kTextValue = 1;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoStructVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kFileOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeApp = 1;

using TBytes = std::vector<std::uint8_t>;

void AppendWord(TBytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendDword(TBytes& out, std::uint32_t value) {
  AppendWord(out, static_cast<std::uint16_t>(value & 0xFFFF));
  AppendWord(out, static_cast<std::uint16_t>(value >> 16));
}

// Every part starts on a 32-bit boundary counted from the start of the block.
void AlignToDword(TBytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// Lengths are 16-bit fields; throwing here keeps a longer part from being written with a length
// cut short.
std::uint16_t CheckedWord(std::size_t value) {
  if (value > 0xFFFF) throw std::length_error("version block part longer than 65535 bytes");
  return static_cast<std::uint16_t>(value);
}

// One part: length, value length, type, NUL-terminated key, value, then the
// children that appendChildren writes. The length covers the padding between
// children but not the padding after the last one.
template <class AppendChildren>
void AppendPart(TBytes& out, std::u16string_view key, std::uint16_t type, const TBytes& value,
                std::size_t valueLength, AppendChildren&& appendChildren) {
  AlignToDword(out);
  // An index rather than a pointer, because appending may move the vector's storage.
  const std::size_t start = out.size();
  AppendWord(out, 0);  // length, patched below
  AppendWord(out, CheckedWord(valueLength));
  AppendWord(out, type);
  for (char16_t c : key) AppendWord(out, c);
  AppendWord(out, 0);
  // For the root, the header and the 15-character key with its NUL take 6 + 32 = 38 bytes, so the
  // value starts at 40.
  AlignToDword(out);
  out.insert(out.end(), value.begin(), value.end());
  appendChildren();
  // Only now are all children in place, so the length can be known.
  const std::uint16_t length = CheckedWord(out.size() - start);
  out[start] = static_cast<std::uint8_t>(length & 0xFF);
  out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

void AppendPart(TBytes& out, std::u16string_view key, std::uint16_t type, const TBytes& value,
                std::size_t valueLength) {
  AppendPart(out, key, type, value, valueLength, [] {});
}

TBytes FixedFileInfo(const TVersionInfoFields& fields) {
  const auto high = [](const TVersionNumbers& v) { return static_cast<std::uint32_t>(v[0]) << 16 | v[1]; };
  const auto low = [](const TVersionNumbers& v) { return static_cast<std::uint32_t>(v[2]) << 16 | v[3]; };
  TBytes info;
  for (std::uint32_t dword :
       {kFixedInfoSignature, kFixedInfoStructVersion, high(fields.FileVersion), low(fields.FileVersion),
        high(fields.ProductVersion), low(fields.ProductVersion), kFileFlagsMask, std::uint32_t{0},
        kFileOsNtWindows32, kFileTypeApp, std::uint32_t{0}, std::uint32_t{0}, std::uint32_t{0}}) {
    AppendDword(info, dword);
  }
  return info;
}

// "abc" becomes 8 bytes with its NUL, though the value length recorded for it is 4.
TBytes TextValue(std::u16string_view text) {
  TBytes value;
  for (char16_t c : text) AppendWord(value, c);
  AppendWord(value, 0);
  return value;
}

}  // namespace

// Language first, four upper-case digits for each word: 0x0409 and 0x04B0 give "040904B0".
std::u16string VersionStringTableName(std::uint16_t language, std::uint16_t codePage) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string name;
  for (std::uint16_t word : {language, codePage}) {
    for (int shift = 12; shift >= 0; shift -= 4) name += kDigits[(word >> shift) & 0xF];
  }
  return name;
}

// StringFileInfo and VarFileInfo are written even when there are no tables or translations. Throws
// std::length_error when a part outgrows its 16-bit length.
std::vector<std::uint8_t> BuildVersionBlock(const TVersionInfoFields& fields) {
  TBytes block;
  const TBytes fixedInfo = FixedFileInfo(fields);
  AppendPart(block, u"VS_VERSION_INFO", kBinaryValue, fixedInfo, fixedInfo.size(), [&] {
    AppendPart(block, u"StringFileInfo", kTextValue, {}, 0, [&] {
      for (const TVersionStringTable& table : fields.StringTables) {
        AppendPart(block, table.Name, kTextValue, {}, 0, [&] {
          for (const auto& [key, text] : table.Strings) {
            // A text's value length counts characters, its terminating NUL included.
            AppendPart(block, key, kTextValue, TextValue(text), text.size() + 1);
          }
        });
      }
    });
    AppendPart(block, u"VarFileInfo", kTextValue, {}, 0, [&] {
      TBytes pairs;
      for (const auto& [language, codePage] : fields.Translations) {
        AppendWord(pairs, language);
        AppendWord(pairs, codePage);
      }
      // A binary value's length counts bytes: one translation pair gives 4.
      AppendPart(block, u"Translation", kBinaryValue, pairs, pairs.size());
    });
  });
  return block;
}

}  // namespace platform
