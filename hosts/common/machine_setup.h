// The PC's settings (machine/settings.h) made from the values a front has: the environment's
// PC_ variables, a page's address. A bad value is a one-line error naming the setting, exit
// status 125.
#pragma once
#include "machine/settings.h"

// The value of a setting by its PC_ name, or nullptr when the front has none.
using SettingLookup = const char* (*)(const char* name);

// The machine's settings over the defaults, each from `lookup`.
MachineSettings MachineSettingsFrom(SettingLookup lookup);
// The machine's settings from the PC_ environment variables.
MachineSettings MachineSettingsFromEnvironment();
// The host's local time of day, in hundredths of a second since midnight.
uint32_t LocalTimeOfDay();
