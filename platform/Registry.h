#pragma once
// The per-user settings store with registry semantics: keys under the
// current user's root, typed values (text, 32-bit integer, binary) with the
// registry's byte forms. Failures of reads and writes raise
// ERegistryException with the registry's messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>

#include "platform/DateTime.h"

namespace platform {

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens (and, with canCreate, creates) a key under the current user's root.
  // Raises nothing; false on failure.
  bool OpenKey(std::u16string_view key, bool canCreate);
  void CloseKey();

  // Writes raise "Failed to set data for '%s'".
  void WriteString(std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view name, std::int32_t value);
  void WriteBool(std::u16string_view name, bool value);
  void WriteDateTime(std::u16string_view name, TDateTime value);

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
