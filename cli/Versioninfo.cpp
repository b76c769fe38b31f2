/*
 * Fetches a string from a program file's version block and shortens the file version for display.
 * GetVersionInfoValue loads the block, reads the two words of its first translation and uses them
 * to name the string table in which it looks up the key. GetShortFileVersion works on that result,
 * so a failed lookup reaches it as an empty string and stays one.
 */
#include "cli/Versioninfo.h"

#include <cstdint>
#include <vector>

#include "platform/VersionBlock.h"
#include "platform/VersionResource.h"

namespace cli {

namespace {

// Three five-digit numbers with their dots take 18 characters, so the cut at 20 still leaves
// GetShortFileVersion its third dot.
constexpr std::size_t kMaxValueChars = 20;

// Values in the block are little-endian whatever the host's byte order.
std::uint16_t WordAt(const void* data, std::size_t index) {
  // The index counts 16-bit words, not bytes. The bytes E4 04 give 0x04E4, and reading them singly
  // asks no alignment of the data.
  const auto* bytes = static_cast<const std::uint8_t*>(data) + 2 * index;
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

std::u16string GetVersionInfoValue(std::u16string_view fileName, std::u16string_view key) {
  const std::uint32_t size = platform::GetFileVersionInfoSize(fileName);
  if (size == 0) return {};
  std::vector<std::uint8_t> block(size);
  if (!platform::GetFileVersionInfo(fileName, size, block.data())) return {};

  const void* translation = nullptr;
  std::uint32_t translationBytes = 0;
  // Two words are read from the translation below, hence the minimum of 4 bytes.
  if (!platform::VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &translation,
                               &translationBytes) ||
      translationBytes < 4) {
    return {};
  }
  const std::u16string subBlock =
      u"\\StringFileInfo\\" +
      platform::VersionStringTableName(WordAt(translation, 0), WordAt(translation, 1)) + u"\\" +
      std::u16string(key);

  const void* text = nullptr;
  std::uint32_t textChars = 0;
  if (!platform::VerQueryValue(block.data(), subBlock, &text, &textChars)) return {};
  std::u16string value;
  // Ends at the reported length, the limit or the first null, whichever comes first. The
  // characters are copied, so the result does not depend on the block, which is freed on return.
  for (std::size_t i = 0; i < textChars && value.size() < kMaxValueChars; ++i) {
    const char16_t c = WordAt(text, i);
    if (c == u'\0') break;
    value += c;
  }
  return value;
}

std::u16string GetShortFileVersion(std::u16string_view fileName) {
  const std::u16string version = GetVersionInfoValue(fileName, u"FileVersion");
  int dots = 0;
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (version[i] == u'.' && ++dots == 3) return version.substr(0, i);
  }
  const auto isBlankOrControl = [](char16_t c) { return c <= u' '; };
  // The kept part is [first, last); in a value of nothing but blanks the two meet and the result
  // is empty.
  std::size_t first = 0;
  std::size_t last = version.size();
  while (first < last && isBlankOrControl(version[first])) ++first;
  while (last > first && isBlankOrControl(version[last - 1])) --last;
  return version.substr(first, last - first);
}

}  // namespace cli
