#pragma once
// Opens a document (a report page, its JSON) in the program the user's
// desktop opens its kind with: xdg-open on Linux, the shell's default on
// Windows. It returns once that program has started, never waiting for the
// document to show or for the program to end.

#include <string>

namespace platform {

// Why the document could not be handed on, as a person reads it; empty when
// its program started. A program that starts and then finds nothing to show
// the document with says so itself, as the desktop does.
std::u16string OpenDocument(const std::u16string& path);

}  // namespace platform
