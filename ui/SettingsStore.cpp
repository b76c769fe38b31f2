#include <cmath>
#include <utility>

#include "engine/Backup.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace ui {

namespace {

constexpr std::u16string_view kSettingsKey = u"Software\\Velqor, Inc.\\Tarnivox Backup";
std::u16string settingsKey;

platform::ERegistryException InvalidData(std::u16string_view name) {
  return platform::ERegistryException(u"Invalid data for '" + std::u16string(name) + u"'");
}

}  // namespace

std::u16string_view SettingsKey() { return settingsKey.empty() ? kSettingsKey : settingsKey; }
void SetSettingsKey(std::u16string key) { settingsKey = std::move(key); }

void TFrmMain::LoadSettings() {
  platform::TRegistry registry;
  if (registry.OpenKey(ui::SettingsKey(), true)) {
    try {
      SetText(TControl::BEdtSourcePath, registry.ReadString(u"Source Path"));
      SetText(TControl::BEdtDestinationPath, registry.ReadString(u"Destination Path"));
      try {
        SetText(TControl::EdtMaxAge, platform::IntToStr(registry.ReadInteger(u"Maximum Days")));
      } catch (const platform::Exception&) {
        SetText(TControl::EdtMaxAge, u"10");
      }
      SetText(TControl::BEdtLogFile, registry.ReadString(u"Log File"));
      // Absent or malformed: never ticked, and not stored until ticked.
      try {
        catchUpTicked_ = registry.ReadBool(u"Catch Up");
        view_.SetChecked(TControl::CatchUp1, *catchUpTicked_);
      } catch (const platform::Exception&) {
      }
      // A stored date that no calendar day matches (not a number, far beyond
      // the calendar) is as malformed as a value of the wrong size.
      const auto readDate = [&](std::u16string_view name) {
        const platform::TDateTime value = registry.ReadDateTime(name);
        if (!IsPickerDate(value)) throw InvalidData(name);
        return value;
      };
      const auto readTime = [&](std::u16string_view name) {
        const platform::TDateTime value = registry.ReadDateTime(name);
        if (!std::isfinite(value)) throw InvalidData(name);
        return value;
      };
      // The group ends silently at its first missing or malformed value.
      try {
        SetPickerDate(TControl::DtpStartDate, readDate(u"Start Date"));
        SetPickerTime(TControl::DtpStartTime, readTime(u"Start Time"));
        SetPickerDate(TControl::DtpEndDate, readDate(u"End Date"));
        SetPickerTime(TControl::DtpEndTime, readTime(u"End Time"));
        SetUseDateTime(registry.ReadBool(u"Use Date/Time"));
      } catch (const platform::Exception&) {
      }
      UpdateControls();
    } catch (const std::exception& failure) {
      ui::ShowException(failure);
    }
    registry.CloseKey();
  }
  UpdateDateTimeWindow();
}

engine::TRunLimits TFrmMain::RunLimits() const {
  engine::TRunLimits limits;
  // Set by hand only (a DWORD value); absent, of another type or negative
  // keeps the default. 0 gives up at once.
  platform::TRegistry registry;
  if (!registry.OpenKey(ui::SettingsKey(), false)) return limits;
  try {
    const std::int32_t minutes = registry.ReadInteger(u"LockWaitMinutes");
    if (minutes >= 0) limits.LockWait = std::chrono::minutes(minutes);
  } catch (const platform::Exception&) {
  }
  registry.CloseKey();
  return limits;
}

void TFrmMain::SaveSettings() {
  platform::TRegistry registry;
  if (!registry.OpenKey(ui::SettingsKey(), true)) return;
  try {
    // One write of them all: another instance closing at the same moment then
    // finds every value of this save or none, never some of each.
    platform::TRegistryBatch values;
    values.WriteString(u"Source Path", sourcePath_);
    values.WriteString(u"Destination Path", destinationPath_);
    values.WriteInteger(u"Maximum Days", maxAge_.Days.value_or(10));
    values.WriteString(u"Log File", logFile_);
    values.WriteDateTime(u"Start Date", startDate_);
    values.WriteDateTime(u"Start Time", startTime_);
    values.WriteDateTime(u"End Date", endDate_);
    values.WriteDateTime(u"End Time", endTime_);
    values.WriteBool(u"Use Date/Time", useDateTime_);
    if (catchUpTicked_) values.WriteBool(u"Catch Up", *catchUpTicked_);
    registry.Write(values);
  } catch (const std::exception& failure) {
    ui::ShowException(failure);
  }
  registry.CloseKey();
}

}  // namespace ui
