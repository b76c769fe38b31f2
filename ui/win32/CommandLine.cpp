/*
 * Splits a command line in a single pass, dropping each double quote and letting it switch whether
 * blanks end the current item.
 */
#include "ui/win32/CommandLine.h"

namespace ui::win32 {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> CommandLineArguments(std::u16string_view commandLine) {
  std::vector<std::u16string> items;
  std::size_t i = 0;
  for (;;) {
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i == commandLine.size()) break;
    std::u16string item;
    bool quoted = false;
    for (; i < commandLine.size() && (quoted || !IsBlank(commandLine[i])); ++i) {
      // Quotes may also open inside an item: a"b c"d gives ab cd. An unclosed one runs to the end.
      if (commandLine[i] == u'"')
        quoted = !quoted;
      else
        item += commandLine[i];
    }
    items.push_back(std::move(item));
  }
  if (!items.empty()) items.erase(items.begin());
  return items;
}

}  // namespace ui::win32
