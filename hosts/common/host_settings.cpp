#include "hosts/common/host_settings.h"

#include <cstdlib>

#include "hosts/common/settings_file.h"
#include "hosts/common/settings_table.h"
#include "os/values.h"

HostSetup HostSettings;

namespace {
// A setting's value: its PC_ variable, else the settings file's line for it (ReadSettingsFile).
const char* SettingText(const char* name) {
  // A variable set to an empty string still counts as set and hides the file's line.
  if (const char* v = std::getenv(name)) return v;
  int line = 0;
  return SettingsFileValue(name, line);
}

// A bad value is refused naming where it came from: the variable, or the file and its line.
void RefuseSetting(const char* name, const char* value, const char* expected) {
  if (std::getenv(name) == nullptr) RefuseFileSetting(name, value, expected);
  BadSetting(name, value, expected);
}

// The values in force: each variable's, else the file's last line for it.
void ReadSettingsInForce() {
  RunSettings settings;
  TakeSettings(SettingPlace::Host, SettingText, RefuseSetting, settings);
  HostSettings = settings.host;
}
}  // namespace

void ReadHostSettings() {
  CheckHiddenFileValues(ReadSettingsInForce);
  ReadSettingsInForce();
}

MachineSettings ReadMachineSettings() {
  RunSettings settings;
  TakeSettings(SettingPlace::Machine, SettingText, RefuseSetting, settings);
  return settings.machine;
}
