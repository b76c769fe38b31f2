#pragma once
// The version-resource primitives: find a file's version block, copy it, and
// look up its parts by path.
//
// The block is a standard VS_VERSIONINFO tree. Every part is: 16-bit total
// length, 16-bit value length, 16-bit type (0 binary, 1 text), a
// NUL-terminated UTF-16LE key, padding to 32 bits, the value, padding, then
// the child parts. The root's key is "VS_VERSION_INFO" and its value the
// fixed file information. A file "carries" a block when such a tree occurs
// anywhere in its bytes (an executable embeds it in a data section); a tree
// whose lengths do not nest counts as no block.

#include <cstdint>
#include <string_view>

namespace platform {

// The size of the first well-formed version block in the file; 0 when the
// file has none or cannot be read.
std::uint32_t GetFileVersionInfoSize(std::u16string_view fileName);

// Copies that block into buffer. False when there is none or when size is
// smaller than the block (nothing is copied then, so a short buffer never
// holds a cut-off block).
bool GetFileVersionInfo(std::u16string_view fileName, std::uint32_t size, void* buffer);

// Looks up a part by its path of keys, separated by "\": "\" is the fixed
// file information, "\VarFileInfo\Translation" the language and code-page
// pairs, "\StringFileInfo\040904E4\FileVersion" a text. Keys match exactly
// on POSIX; on Windows the system looks them up (VerQueryValueW), without
// regard to letter case.
// On success value points into the block (or at an empty text when the part
// has no value) and length is the value's length: characters with the
// terminating NUL for a text, bytes otherwise. Never reads outside the length
// the block's root states.
bool VerQueryValue(const void* block, std::u16string_view subBlock, const void** value,
                   std::uint32_t* length);

}  // namespace platform
