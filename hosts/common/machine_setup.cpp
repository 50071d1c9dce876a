/*
 * Fills the machine's settings through a lookup, and turns the host's local clock into hundredths
 * of a second since midnight.
 */
#include "hosts/common/machine_setup.h"

#include <ctime>

#include "hosts/common/settings_table.h"
#include "os/values.h"

MachineSettings MachineSettingsFrom(SettingLookup lookup) {
  RunSettings settings;
  TakeSettings(SettingPlace::Machine, lookup, BadSetting, settings);
  return settings.machine;
}

uint32_t LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 01:02:03 is 3723 seconds, so 372300.
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}
