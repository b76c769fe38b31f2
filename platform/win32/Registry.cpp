// The settings store on Windows: the registry itself, under the current
// user's root, with the same key path, value names, types and byte forms as
// the text file the POSIX store keeps (common/RegistryData.h).

#include "platform/Registry.h"

#include "platform/win32/WindowsApi.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueResource.h"
#include "platform/common/RegistryData.h"
#include "platform/win32/Win32Path.h"

namespace platform {

namespace {

using common::TRegistryValue;

struct TKeyTraits {
  using THandle = HKEY;
  static HKEY None() { return nullptr; }
  static bool IsValid(HKEY key) { return key != nullptr; }
  static bool Close(HKEY key) { return ::RegCloseKey(key) == ERROR_SUCCESS; }
  static void Discard(HKEY key) {
    const DWORD error = ::GetLastError();
    ::RegCloseKey(key);
    ::SetLastError(error);
  }
};
using TUniqueKey = TUniqueResource<TKeyTraits>;

}  // namespace

struct TRegistry::State {
  TUniqueKey Key;

  std::optional<TRegistryValue> Find(std::u16string_view name) const {
    if (!Key) return std::nullopt;
    const std::u16string valueName(name);
    for (DWORD size = 256;;) {
      DWORD type = 0;
      std::vector<std::uint8_t> data(size);
      DWORD length = size;
      const LSTATUS status =
          ::RegQueryValueExW(Key.Get(), Wide(valueName), nullptr, &type, data.data(), &length);
      if (status == ERROR_MORE_DATA) {
        size = length > size ? length : size * 2;
        continue;  // grown meanwhile, or larger than guessed
      }
      if (status != ERROR_SUCCESS) return std::nullopt;
      data.resize(length);
      return TRegistryValue{type, std::move(data)};
    }
  }

  void Write(std::u16string_view name, const std::vector<std::uint8_t>& data, std::uint32_t type) const {
    const std::u16string valueName(name);
    if (!Key || ::RegSetValueExW(Key.Get(), Wide(valueName), 0, type, data.data(),
                                 static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
      common::RaiseRegistrySetFailure(name);
  }
};

TRegistry::TRegistry() : state_(std::make_unique<State>()) {}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(std::u16string_view key, bool canCreate) {
  CloseKey();
  const std::u16string path = common::NormalizeRegistryKey(key);
  HKEY opened = nullptr;
  const LSTATUS status =
      canCreate ? ::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WRITE, nullptr, &opened, nullptr)
                : ::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path), 0, KEY_READ | KEY_WRITE, &opened);
  if (status != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(status));
    return false;
  }
  state_->Key.Reset(opened);
  return true;
}

void TRegistry::CloseKey() { state_->Key.Reset(); }

// The registry changes one value at a time: a batch is written in its order
// and stops at the first value that fails, as single writes would. Another
// instance may see part of a batch, which the POSIX store's one file rules out.
void TRegistry::Write(const TRegistryBatch& batch) {
  for (const TRegistryBatch::TItem& item : batch.items_) state_->Write(item.Name, item.Data, item.Type);
}

std::u16string TRegistry::ReadString(std::u16string_view name) {
  return common::RegistryString(name, state_->Find(name));
}

std::int32_t TRegistry::ReadInteger(std::u16string_view name) {
  return common::RegistryInteger(name, state_->Find(name));
}

TDateTime TRegistry::ReadDateTime(std::u16string_view name) {
  return common::RegistryDateTime(name, state_->Find(name));
}

}  // namespace platform
