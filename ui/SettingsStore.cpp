#include <cmath>
#include <utility>

#include "engine/Backup.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace ui {

namespace {

platform::ERegistryException InvalidData(std::u16string_view name) {
  return platform::ERegistryException(u"Invalid data for '" + std::u16string(name) + u"'");
}

}  // namespace

void TFrmMain::LoadSettings() {
  platform::TRegistry registry;
  if (registry.OpenKey(settings::Key(), true)) {
    try {
      SetText(TControl::BEdtSourcePath, registry.ReadString(u"Source Path"));
      SetText(TControl::BEdtDestinationPath, registry.ReadString(u"Destination Path"));
      try {
        SetText(TControl::EdtMaxAge, platform::IntToStr(registry.ReadInteger(u"Maximum Days")));
      } catch (const platform::Exception&) {
        SetText(TControl::EdtMaxAge, u"10");
      }
      SetText(TControl::BEdtLogFile, registry.ReadString(u"Log File"));
      // A menu tick absent or malformed: never ticked, and not stored until
      // ticked.
      const auto readTick = [&](std::u16string_view name, std::optional<bool>& tick, TControl item) {
        try {
          tick = registry.ReadBool(name);
          view_.SetChecked(item, *tick);
        } catch (const platform::Exception&) {
        }
      };
      readTick(u"Catch Up", catchUpTicked_, TControl::CatchUp1);
      readTick(u"No Create", noCreateTicked_, TControl::NoCreate1);
      readTick(u"Verify", verifyTicked_, TControl::Verify1);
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
  if (const auto lockWait = settings::StoredLockWait()) limits.LockWait = *lockWait;
  return limits;
}

void TFrmMain::SaveSettings() {
  settings::TStoredFields fields;
  fields.SourcePath = sourcePath_;
  fields.DestinationPath = destinationPath_;
  fields.MaximumDays = maxAge_.Days.value_or(10);
  fields.LogFile = logFile_;
  fields.StartDate = startDate_;
  fields.StartTime = startTime_;
  fields.EndDate = endDate_;
  fields.EndTime = endTime_;
  fields.UseDateTime = useDateTime_;
  fields.CatchUp = catchUpTicked_;
  fields.NoCreate = noCreateTicked_;
  fields.Verify = verifyTicked_;
  try {
    settings::Save(fields);
  } catch (const std::exception& failure) {
    ui::ShowException(failure);
  }
}

}  // namespace ui
