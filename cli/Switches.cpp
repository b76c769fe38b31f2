/*
 * Decides which arguments are switches and reads their values, keeping no state between calls.
 * IsSwitch is the gate for the other three functions, which may then drop the first character
 * without looking at it. They differ in strictness: FindSwitch accepts a prefix, HasFlag only the
 * whole argument, IsOwnSwitch the whole name up to a colon.
 */
#include "cli/Switches.h"

#include "platform/Path.h"
#include "platform/Text.h"

namespace cli {

namespace {

// Every switch the program knows, whichever layer reads it.
constexpr std::u16string_view kOwnSwitches[] = {
    u"Maxage",  u"Log",      u"Background", u"CatchUp", u"List", u"ExitCode", u"Report",
    u"Metrics", u"NoCreate", u"?",          u"Help",    u"mg",   u"dt",
};

}  // namespace

bool IsSwitch(std::u16string_view argument) {
  if (argument.empty()) return false;
  if (argument.front() == u'-') return true;
  if (argument.front() != u'/') return false;
  if (platform::PathDelimiter() != u'/') return true;
  // The search starts at 1 to pass the leading slash. /Log:/var/b.log has its colon at 4 and a
  // slash at 5, so it is a switch; /Logs/rec has a slash but no colon, so it is a path; /tmp has
  // neither and counts as a switch.
  const auto slash = argument.find(u'/', 1);
  const auto colon = argument.find(u':');
  return slash == std::u16string_view::npos || (colon != std::u16string_view::npos && colon < slash);
}

std::optional<std::u16string> FindSwitch(const TArguments& arguments, std::u16string_view name) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (!IsSwitch(argument)) continue;
    // The subtraction cannot wrap, since IsSwitch refuses an empty argument.
    if (argument.size() - 1 < name.size()) continue;
    if (!platform::SameTextAscii(std::u16string_view(argument).substr(1, name.size()), name)) continue;
    std::u16string value;
    // For Maxage, /Maxage:5 and /Maxage5 both give "5". /Maxage: gives an empty value without
    // trying the next argument, which is taken only when nothing at all follows the name.
    if (argument.size() > name.size() + 1) {
      value = argument.substr(name.size() + 1);
      if (value.front() == u':') value.erase(0, 1);
    } else if (i + 1 < arguments.size() && !IsSwitch(arguments[i + 1])) {
      value = arguments[i + 1];
    }
    return value;
  }
  return std::nullopt;
}

bool HasFlag(const TArguments& arguments, std::u16string_view name) {
  for (const std::u16string& argument : arguments)
    if (IsSwitch(argument) && argument.size() == name.size() + 1 &&
        platform::SameTextAscii(std::u16string_view(argument).substr(1), name))
      return true;
  return false;
}

bool IsOwnSwitch(std::u16string_view argument) {
  if (!IsSwitch(argument)) return false;
  std::u16string_view name = argument.substr(1);
  // Without a colon the whole name is kept. /Maxage:3 is cut to Maxage and matches; /Maxage3 does
  // not, though FindSwitch would read 3 from it.
  name = name.substr(0, name.find(u':'));
  for (const std::u16string_view own : kOwnSwitches)
    if (name.size() == own.size() && platform::SameTextAscii(name, own)) return true;
  return false;
}

}  // namespace cli
