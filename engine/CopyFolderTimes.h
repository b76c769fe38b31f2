#pragma once
// A destination day folder takes the times of its source day folder.

#include <string>

#include "platform/FileSystem.h"

namespace engine {

// The log line that says what went wrong, or an empty text. A destination
// that cannot be opened (none was reached, or it is gone) is passed over
// without a line. The path form opens the destination first.
std::u16string CopyFolderTimes(const std::u16string& sourceFolder, const platform::TFolder& destination);
std::u16string CopyFolderTimes(const std::u16string& sourceFolder, const std::u16string& destinationFolder);

}  // namespace engine
