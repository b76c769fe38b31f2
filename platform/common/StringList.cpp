/*
 * Keeps a list of texts that is either plain, where repeats may stand, or sorted and free of equal
 * texts. Compare defines both order and equality, so sorting, dropping repeats and searching all
 * rest on it. Find and IndexOf hand over to each other by sorted_: a plain list is scanned, a
 * sorted one halved.
 */
#include "platform/StringList.h"

#include <algorithm>

#include "platform/Text.h"

namespace platform {

// Orders by UTF-16 code unit, a prefix first. Folding goes to upper case, so "ab" precedes "a_"
// when case is ignored (0x42 < 0x5F) but follows it otherwise (0x62 > 0x5F).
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
  // Turning sorting off leaves the items as they are; repeats dropped earlier do not come back.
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
    // SetSorted returns at once when the flag already matches, hence the reset above.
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
  // low is the first item not less than text: "b" in {"A", "C"}, ignoring case, ends at 1, where
  // Add inserts.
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
