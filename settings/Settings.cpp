/*
 * Writes a backup's fields to one key of the settings store and reads two whole numbers back from
 * it. Save gathers the values in a batch and hands them over in one write. The readers go through
 * StoredInteger, which turns a key that does not open or a platform exception into an empty
 * result. Save and StoredInteger each open and close the key for themselves.
 */
#include "settings/Settings.h"

#include <utility>

#include "platform/Exception.h"
#include "platform/Registry.h"

namespace settings {

namespace {

constexpr std::u16string_view kKey = u"Software\\Velqor, Inc.\\Tarnivox Backup";
std::u16string key;

std::optional<std::int32_t> StoredInteger(std::u16string_view name) {
  platform::TRegistry registry;
  // Opened without creating, so that asking for a value leaves no empty key behind.
  if (!registry.OpenKey(Key(), false)) return std::nullopt;
  std::optional<std::int32_t> value;
  try {
    value = registry.ReadInteger(name);
  } catch (const platform::Exception&) {
  }
  registry.CloseKey();
  return value;
}

}  // namespace

// The view may point into key, so it must not be kept across a SetKey.
std::u16string_view Key() { return key.empty() ? kKey : key; }
void SetKey(std::u16string value) { key = std::move(value); }

void Save(const TStoredFields& fields) {
  platform::TRegistry registry;
  if (!registry.OpenKey(Key(), true)) return;
  // Closes the key even when Write throws. Declared after registry, it is destroyed while registry
  // still exists.
  struct TCloses {
    platform::TRegistry& Registry;
    ~TCloses() { Registry.CloseKey(); }
  } closes{registry};
  platform::TRegistryBatch values;
  values.WriteString(u"Source Path", fields.SourcePath);
  values.WriteString(u"Destination Path", fields.DestinationPath);
  values.WriteInteger(u"Maximum Days", fields.MaximumDays);
  values.WriteString(u"Log File", fields.LogFile);
  values.WriteDateTime(u"Start Date", fields.StartDate);
  values.WriteDateTime(u"Start Time", fields.StartTime);
  values.WriteDateTime(u"End Date", fields.EndDate);
  values.WriteDateTime(u"End Time", fields.EndTime);
  values.WriteBool(u"Use Date/Time", fields.UseDateTime);
  if (fields.CatchUp) values.WriteBool(u"Catch Up", *fields.CatchUp);
  if (fields.NoCreate) values.WriteBool(u"No Create", *fields.NoCreate);
  if (fields.Verify) values.WriteBool(u"Verify", *fields.Verify);
  registry.Write(values);
}

std::optional<std::int32_t> StoredMaximumDays() { return StoredInteger(u"Maximum Days"); }

std::optional<std::chrono::minutes> StoredLockWait() {
  const std::optional<std::int32_t> minutes = StoredInteger(u"LockWaitMinutes");
  if (!minutes || *minutes < 0) return std::nullopt;
  return std::chrono::minutes(*minutes);
}

}  // namespace settings
