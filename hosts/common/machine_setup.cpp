#include "hosts/common/machine_setup.h"

#include <cstdlib>
#include <ctime>

#include "hosts/common/settings_table.h"
#include "os/values.h"

MachineSettings MachineSettingsFrom(SettingLookup lookup) {
  RunSettings settings;
  for (const SettingRow& row : SettingRows) {
    if (row.place != SettingPlace::Machine) continue;
    const char* value = lookup(row.variable);
    if (value != nullptr && !row.take(value, settings)) BadSetting(row.variable, value, row.expected);
  }
  return settings.machine;
}

MachineSettings MachineSettingsFromEnvironment() {
  return MachineSettingsFrom([](const char* name) -> const char* { return std::getenv(name); });
}

uint32_t LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}
