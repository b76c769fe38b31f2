#pragma once
// Day folder names ("yyyymmdd") and the dates they stand for.

#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace engine {

// "yyyymmdd" as a date; false for anything else, 31 February included.
bool DayTextToDate(std::u16string_view text, platform::TDateTime& date);
std::u16string DayText(platform::TDateTime date);

}  // namespace engine
