#include "platform/StringList.h"

#include <algorithm>

namespace platform {
namespace {

// Simple (one-to-one) upper-case mapping for the scripts that folder names
// of our users are written in: ASCII, Latin-1, Latin Extended-A, basic Greek
// and Cyrillic. It is fixed rather than taken from the C library, so that the
// order of a sorted list never depends on the locale the program runs in.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;  // y with diaeresis
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return u'I';  // dotless i
    if (c == 0x17F) return u'S';  // long s
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
    // Pairs are upper-case first, except in two runs where the odd code point is.
    const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool isLower = oddIsUpper ? (c % 2 == 0) : (c % 2 == 1);
    return isLower ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9)
    return c == 0x3C2 ? char16_t{0x3A3} : static_cast<char16_t>(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);     // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

int TStringList::Compare(std::u16string_view a, std::u16string_view b) const {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = caseSensitive_ ? a[i] : FoldCase(a[i]);
    const char16_t y = caseSensitive_ ? b[i] : FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  if (!sorted_) return;
  // A sorted list holds each text once; the first of equal texts stays.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::u16string& a, const std::u16string& b) { return Compare(a, b) < 0; });
  items_.erase(
      std::unique(items_.begin(), items_.end(),
                  [this](const std::u16string& a, const std::u16string& b) { return Compare(a, b) == 0; }),
      items_.end());
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  if (sorted_) {
    // The order (and which texts count as equal) changed with the comparison.
    sorted_ = false;
    SetSorted(true);
  }
}

int TStringList::Add(std::u16string text) {
  if (!sorted_) {
    items_.push_back(std::move(text));
    return Count() - 1;
  }
  int index = 0;
  if (Find(text, index)) return index;
  items_.insert(items_.begin() + index, std::move(text));
  return index;
}

bool TStringList::Find(std::u16string_view text, int& index) const {
  if (!sorted_) {
    // Binary search needs order; a plain list is searched from the start.
    index = IndexOf(text);
    if (index >= 0) return true;
    index = Count();
    return false;
  }
  int low = 0;
  int high = Count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (Compare((*this)[middle], text) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  index = low;
  return low < Count() && Compare((*this)[low], text) == 0;
}

int TStringList::IndexOf(std::u16string_view text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (Compare((*this)[i], text) == 0) return i;
  }
  return -1;
}

}  // namespace platform
