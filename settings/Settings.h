#pragma once
// The stored fields of a backup, as the window keeps them between starts
// and as an unattended run leaves them: the registry key (a file on POSIX)
// and its values. No window and no toolkit, so that the command line stores
// the same record the window does.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace settings {

// The key under the current user's root. Tests give each test a key of its
// own where the store is shared (the registry).
std::u16string_view Key();
void SetKey(std::u16string key);  // empty: the program's own key

// What a close stores.
struct TStoredFields {
  std::u16string SourcePath;
  std::u16string DestinationPath;
  std::int32_t MaximumDays = 10;
  std::u16string LogFile;
  platform::TDateTime StartDate = 0;
  platform::TDateTime StartTime = 0;
  platform::TDateTime EndDate = 0;
  platform::TDateTime EndTime = 0;
  bool UseDateTime = false;
  // Unset: the value is left as it is in the store (absent stays absent).
  std::optional<bool> CatchUp;
  std::optional<bool> NoCreate;  // likewise
  std::optional<bool> Verify;    // likewise
};

// One write of them all: another instance closing at the same moment then
// finds every value of this save or none, never some of each. A store that
// cannot be opened is passed over; a failed write raises the store's error.
void Save(const TStoredFields& fields);

// The stored maximum age; none when absent or of another type.
std::optional<std::int32_t> StoredMaximumDays();

// How long a run waits for another backup into its destination: the value
// LockWaitMinutes, set by hand only (a DWORD value). None when absent, of
// another type or negative; 0 gives up at once.
std::optional<std::chrono::minutes> StoredLockWait();

}  // namespace settings
