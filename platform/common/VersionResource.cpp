#include "platform/VersionResource.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/common/VersionBlockScan.h"

namespace platform {

namespace {

using TBytes = std::vector<std::uint8_t>;
using TSpan = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderSize = 6;  // length, value length, type
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";
// The layout nests four levels deep (root, StringFileInfo, table, string);
// the limit only keeps a hostile tree from recursing without end.
constexpr int kMaxDepth = 8;

std::uint16_t WordAt(TSpan bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Offsets are counted from the start of the block, which is where the
// layout's 32-bit alignment is measured from.
constexpr std::size_t AlignToDword(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

struct TPart {
  std::size_t end = 0;
  std::uint16_t type = 0;
  std::uint16_t valueLength = 0;
  std::size_t keyStart = 0;
  std::size_t keyChars = 0;
  std::size_t valueStart = 0;
  std::size_t valueBytes = 0;
  std::size_t childrenStart = 0;
};

// The part starting at start, which must lie wholly before limit.
std::optional<TPart> ParsePart(TSpan block, std::size_t start, std::size_t limit) {
  if (limit > block.size() || start > limit || limit - start < kHeaderSize + 2) return std::nullopt;
  const std::size_t length = WordAt(block, start);
  if (length < kHeaderSize + 2 || length > limit - start) return std::nullopt;
  TPart part;
  part.end = start + length;
  part.valueLength = WordAt(block, start + 2);
  part.type = WordAt(block, start + 4);
  if (part.type > 1) return std::nullopt;
  part.keyStart = start + kHeaderSize;
  std::size_t keyEnd = part.keyStart;
  while (true) {
    if (keyEnd + 2 > part.end) return std::nullopt;  // key without its NUL
    if (WordAt(block, keyEnd) == 0) break;
    keyEnd += 2;
  }
  part.keyChars = (keyEnd - part.keyStart) / 2;
  part.valueStart = AlignToDword(keyEnd + 2);
  part.valueBytes = part.type == 1 ? std::size_t{part.valueLength} * 2 : part.valueLength;
  if (part.valueBytes > 0 && (part.valueStart > part.end || part.valueBytes > part.end - part.valueStart)) {
    return std::nullopt;
  }
  part.childrenStart = AlignToDword(part.valueStart + part.valueBytes);
  return part;
}

bool KeyIs(TSpan block, const TPart& part, std::u16string_view key) {
  if (part.keyChars != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (WordAt(block, part.keyStart + 2 * i) != key[i]) return false;
  }
  return true;
}

// Calls visit for each child until it returns false. Returns false when a
// child does not fit its parent. Zero bytes after the last child are padding.
bool ForEachChild(TSpan block, const TPart& parent, const std::function<bool(const TPart&)>& visit) {
  std::size_t offset = parent.childrenStart;
  while (offset + kHeaderSize <= parent.end && WordAt(block, offset) != 0) {
    const std::optional<TPart> child = ParsePart(block, offset, parent.end);
    if (!child) return false;
    if (!visit(*child)) return true;
    offset = AlignToDword(child->end);
  }
  return true;
}

bool IsWellFormedPart(TSpan block, const TPart& part, int depth) {
  if (depth > kMaxDepth) return false;
  bool childrenGood = true;
  const bool childrenFit = ForEachChild(block, part, [&](const TPart& child) {
    childrenGood = IsWellFormedPart(block, child, depth + 1);
    return childrenGood;
  });
  return childrenFit && childrenGood;
}

std::optional<TPart> ParseRoot(TSpan block) {
  if (block.size() < kHeaderSize) return std::nullopt;
  const std::size_t length = WordAt(block, 0);
  if (length > block.size()) return std::nullopt;
  return ParsePart(block, 0, length);
}

// A block as the build writes it: the root key, the fixed file information
// with its signature, and child parts that nest within their parents.
bool IsWellFormedBlock(TSpan block) {
  const std::optional<TPart> root = ParseRoot(block);
  if (!root || root->type != 0 || !KeyIs(block, *root, kRootKey) || root->valueBytes != kFixedInfoSize) {
    return false;
  }
  const std::size_t signatureAt = root->valueStart;
  const std::uint32_t signature =
      WordAt(block, signatureAt) | static_cast<std::uint32_t>(WordAt(block, signatureAt + 2)) << 16;
  return signature == kFixedInfoSignature && IsWellFormedPart(block, *root, 0);
}

// The key as it stands in a file: UTF-16LE with its NUL.
const std::array<std::uint8_t, 2 * (kRootKey.size() + 1)>& RootKeyBytes() {
  static const auto bytes = [] {
    std::array<std::uint8_t, 2 * (kRootKey.size() + 1)> b{};
    for (std::size_t i = 0; i < kRootKey.size(); ++i) b[2 * i] = static_cast<std::uint8_t>(kRootKey[i]);
    return b;
  }();
  return bytes;
}

}  // namespace

// Scans the file in chunks for the root key and returns the first candidate
// that parses as a whole block. The chunks are small enough that the window
// stays in one heap block, reused: a chunk of a megabyte was a fresh mapping
// of the allocator's, zeroed and faulted in page by page for each read, and
// made up a fifth of the processor time an unattended run takes to start.
std::optional<TBytes> common::FindVersionBlock(const TReadChunk& read) {
  constexpr std::size_t kChunk = std::size_t{64} << 10;
  const auto& key = RootKeyBytes();
  const std::boyer_moore_horspool_searcher searcher(key.begin(), key.end());
  TBytes window;
  bool atEnd = false;
  // Appends the next chunk; false on a read error.
  const auto readMore = [&] {
    const std::size_t old = window.size();
    window.resize(old + kChunk);
    const std::ptrdiff_t n = read(window.data() + old, kChunk);
    window.resize(old + static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
    if (n == 0) atEnd = true;
    return n >= 0;
  };

  if (!readMore()) return std::nullopt;
  std::size_t searchFrom = 0;
  while (true) {
    const auto found =
        std::search(window.begin() + static_cast<std::ptrdiff_t>(searchFrom), window.end(), searcher);
    if (found != window.end()) {
      const std::size_t keyAt = static_cast<std::size_t>(found - window.begin());
      if (keyAt >= kHeaderSize) {
        const std::size_t start = keyAt - kHeaderSize;
        const std::size_t length = WordAt(window, start);
        while (!atEnd && window.size() - start < length) {
          if (!readMore()) return std::nullopt;
        }
        if (window.size() - start >= length && IsWellFormedBlock(TSpan(window).subspan(start, length))) {
          return TBytes(window.begin() + static_cast<std::ptrdiff_t>(start),
                        window.begin() + static_cast<std::ptrdiff_t>(start + length));
        }
      }
      searchFrom = keyAt + 1;
      continue;
    }
    if (atEnd) return std::nullopt;
    // Keep what could still be the header and the start of a key cut off by
    // the chunk boundary.
    const std::size_t keep = std::min(window.size(), kHeaderSize + key.size() - 1);
    const std::size_t dropped = window.size() - keep;
    window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(dropped));
    searchFrom = std::max(searchFrom, dropped) - dropped;
    searchFrom = std::max(searchFrom, keep - std::min(keep, key.size() - 1));
    if (!readMore()) return std::nullopt;
  }
}

bool common::QueryVersionBlock(const void* block, std::u16string_view subBlock, const void** value,
                               std::uint32_t* length) {
  if (block == nullptr || value == nullptr || length == nullptr) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  const TSpan whole(bytes, static_cast<std::size_t>(bytes[0] | bytes[1] << 8));
  std::optional<TPart> part = ParseRoot(whole);
  if (!part) return false;

  int depth = 0;
  std::size_t begin = 0;
  while (begin <= subBlock.size()) {
    std::size_t end = subBlock.find(u'\\', begin);
    if (end == std::u16string_view::npos) end = subBlock.size();
    const std::u16string_view name = subBlock.substr(begin, end - begin);
    begin = end + 1;
    if (name.empty()) continue;
    if (++depth > kMaxDepth) return false;
    std::optional<TPart> match;
    if (!ForEachChild(whole, *part,
                      [&](const TPart& child) {
                        if (KeyIs(whole, child, name)) match = child;
                        return !match;
                      }) ||
        !match) {
      return false;
    }
    part = match;
  }

  static constexpr char16_t kEmptyText[] = u"";
  if (part->valueBytes == 0) {
    *value = kEmptyText;
    *length = 0;
  } else {
    *value = bytes + part->valueStart;
    *length = part->valueLength;
  }
  return true;
}

}  // namespace platform
