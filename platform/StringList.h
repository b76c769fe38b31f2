#pragma once
// An ordered list of wide texts: plain (insertion order) or sorted, with
// duplicates ignored and lookup by binary search.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TStringList {
 public:
  // A sorted list keeps its texts in order and ignores a text it already holds.
  void SetSorted(bool sorted);
  bool Sorted() const { return sorted_; }

  // Case-insensitive lists compare letters without regard to case.
  void SetCaseSensitive(bool caseSensitive);
  bool CaseSensitive() const { return caseSensitive_; }

  // Appends (plain) or inserts in order (sorted); returns the index, or the
  // index of the equal text already held by a sorted list.
  int Add(std::u16string text);

  // Sorted lists: binary search; true and the index when found, else false and
  // the index where the text would go.
  bool Find(std::u16string_view text, int& index) const;
  int IndexOf(std::u16string_view text) const;  // -1 when missing

  int Count() const { return static_cast<int>(items_.size()); }
  const std::u16string& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
  void Clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  int Compare(std::u16string_view a, std::u16string_view b) const;

  std::vector<std::u16string> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

}  // namespace platform
