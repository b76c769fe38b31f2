/*
 * Converts day folder names to dates and back, so the walk can count days as numbers yet match
 * folders by text.
 */
#include "engine/DayText.h"

#include <exception>

namespace engine {

bool DayTextToDate(std::u16string_view text, platform::TDateTime& date) {
  if (text.size() != 8) return false;
  int digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    digits[i] = text[i] - u'0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const auto month = static_cast<unsigned>(digits[4] * 10 + digits[5]);
  const auto day = static_cast<unsigned>(digits[6] * 10 + digits[7]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  try {
    // Assigned only if EncodeDate returns, so the caller's date keeps its old value on every
    // false.
    date = platform::EncodeDate(year, month, day);
  } catch (const std::exception&) {
    return false;  // 31 February and the like
  }
  return true;
}

// A year past 9999 gives nine characters, as in "100000101", which DayTextToDate refuses.
std::u16string DayText(platform::TDateTime date) { return platform::FormatDateTime(u"yyyymmdd", date); }

}  // namespace engine
