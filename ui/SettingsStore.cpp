#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <cmath>

#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace {

constexpr std::u16string_view SettingsKey = u"Software\\Velqor, Inc.\\Tarnivox Backup";

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// A stored date that no calendar day matches (not a number, far beyond the
// calendar) is as malformed as a value of the wrong size.
platform::TDateTime ReadPickerDate(platform::TRegistry& registry, std::u16string_view name,
                                   const QDateEdit& picker) {
  const platform::TDateTime value = registry.ReadDateTime(name);
  if (!IsPickerDate(picker, value))
    throw platform::ERegistryException(u"Invalid data for '" + std::u16string(name) + u"'");
  return value;
}

platform::TDateTime ReadPickerTime(platform::TRegistry& registry, std::u16string_view name) {
  const platform::TDateTime value = registry.ReadDateTime(name);
  if (!std::isfinite(value))
    throw platform::ERegistryException(u"Invalid data for '" + std::u16string(name) + u"'");
  return value;
}

}  // namespace

void TFrmMain::LoadSettings() {
  platform::TRegistry registry;
  if (registry.OpenKey(SettingsKey, true)) {
    try {
      BEdtSourcePath->setText(Q(registry.ReadString(u"Source Path")));
      BEdtDestinationPath->setText(Q(registry.ReadString(u"Destination Path")));
      try {
        EdtMaxAge->setText(Q(platform::IntToStr(registry.ReadInteger(u"Maximum Days"))));
      } catch (const platform::Exception&) {
        EdtMaxAge->setText(QStringLiteral("10"));
      }
      BEdtLogFile->setText(Q(registry.ReadString(u"Log File")));
      // The group ends silently at its first missing or malformed value.
      try {
        SetPickerDate(*DtpStartDate, ReadPickerDate(registry, u"Start Date", *DtpStartDate));
        SetPickerTime(*DtpStartTime, ReadPickerTime(registry, u"Start Time"));
        SetPickerDate(*DtpEndDate, ReadPickerDate(registry, u"End Date", *DtpEndDate));
        SetPickerTime(*DtpEndTime, ReadPickerTime(registry, u"End Time"));
        SetUseDateTime(registry.ReadBool(u"Use Date/Time"));
      } catch (const platform::Exception&) {
      }
      UpdateControls();
    } catch (const std::exception& failure) {
      Dialogs::ShowException(failure);
    }
    registry.CloseKey();
  }
  UpdateDateTimeWindow();
}

void TFrmMain::SaveSettings() {
  platform::TRegistry registry;
  if (!registry.OpenKey(SettingsKey, true)) return;
  try {
    // One write of all nine: another instance closing at the same moment then
    // finds every value of this save or none, never some of each.
    platform::TRegistryBatch values;
    values.WriteString(u"Source Path", BEdtSourcePath->text().toStdU16String());
    values.WriteString(u"Destination Path", BEdtDestinationPath->text().toStdU16String());
    std::int32_t maxAge = 0;
    if (!platform::TryStrToInt(EdtMaxAge->text().toStdU16String(), maxAge)) maxAge = 10;
    values.WriteInteger(u"Maximum Days", maxAge);
    values.WriteString(u"Log File", BEdtLogFile->text().toStdU16String());
    values.WriteDateTime(u"Start Date", PickerDate(*DtpStartDate));
    values.WriteDateTime(u"Start Time", PickerTime(*DtpStartTime));
    values.WriteDateTime(u"End Date", PickerDate(*DtpEndDate));
    values.WriteDateTime(u"End Time", PickerTime(*DtpEndTime));
    values.WriteBool(u"Use Date/Time", CbxUseDateTime->isChecked());
    registry.Write(values);
  } catch (const std::exception& failure) {
    Dialogs::ShowException(failure);
  }
  registry.CloseKey();
}
