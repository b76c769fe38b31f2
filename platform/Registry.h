#pragma once
// The per-user settings store with registry semantics: keys under the
// current user's root, typed values (text, 32-bit integer, binary) with the
// registry's byte forms. Failures of reads and writes raise
// ERegistryException with the registry's messages.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace platform {

// Values collected to be written together by TRegistry::Write, in the order
// they were added. Collecting never fails.
class TRegistryBatch {
 public:
  void WriteString(std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view name, std::int32_t value);
  void WriteBool(std::u16string_view name, bool value);
  void WriteDateTime(std::u16string_view name, TDateTime value);

 private:
  friend class TRegistry;
  struct TItem {
    std::u16string Name;
    std::uint32_t Type = 0;
    std::vector<std::uint8_t> Data;
  };
  std::vector<TItem> items_;
};

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens (and, with canCreate, creates) a key under the current user's root.
  // Raises nothing; false on failure. With canCreate the key opens even when
  // the store can be neither read nor created, as the user's own key always
  // does: it then reads as an empty key and every write fails.
  bool OpenKey(std::u16string_view key, bool canCreate);
  void CloseKey();

  // Writes raise "Failed to set data for '%s'".
  void WriteString(std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view name, std::int32_t value);
  void WriteBool(std::u16string_view name, bool value);
  void WriteDateTime(std::u16string_view name, TDateTime value);

  // Writes the batch's values as one change of the store, so that another
  // instance writing at the same time finds all of them or none. Fails as
  // the single writes in the batch's order would: the first value that
  // cannot be written raises "Failed to set data for '%s'" with its name,
  // the values before it are written and the ones after it are not.
  void Write(const TRegistryBatch& batch);

  // A missing or empty text value reads as empty; another type raises
  // "Invalid data type for '%s'".
  std::u16string ReadString(std::u16string_view name);
  // Missing: "Failed to get data for '%s'"; wrong type or size: a failure too.
  std::int32_t ReadInteger(std::u16string_view name);
  bool ReadBool(std::u16string_view name);
  TDateTime ReadDateTime(std::u16string_view name);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
