// The PC's settings (machine/settings.h) made from the values a front has (a page's address;
// the launcher's environment and settings file: ReadMachineSettings, host_settings.h). A bad
// value is a one-line error naming the setting, exit status 125.
#pragma once
#include "hosts/common/settings_table.h"
#include "machine/settings.h"

// The machine's settings over the defaults, each from `lookup` (nullptr: unset).
MachineSettings MachineSettingsFrom(SettingLookup lookup);
// The host's local time of day, in hundredths of a second since midnight.
uint32_t LocalTimeOfDay();
