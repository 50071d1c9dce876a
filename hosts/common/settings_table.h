// Every setting of a run, declared once: its PC_ environment variable, its place in the
// player's settings file (if it has one), its default, what a good value looks like, how its
// text is taken into the settings, and one line of help. The environment's reading
// (host_settings.cpp, machine_setup.cpp), the settings file's reader and --settings
// (settings_file.cpp) follow this table, and the README's and the man page's lists of settings
// list exactly its rows (a test holds them to it).
//
// A setting added is one row in settings_table.cpp, with its take function beside it.
#pragma once
#include <span>

#include "hosts/common/host_settings.h"
#include "machine/settings.h"

// The settings a run is made with: the hosts' and the machine's.
struct RunSettings {
  HostSetup host;
  MachineSettings machine;
};

// Where a setting goes: the PC itself (PowerOn's value; from the environment or a page's
// address) or the hosts (from the environment, else the settings file).
enum class SettingPlace { Machine, Host };

struct SettingRow {
  const char* variable;      // PC_ name in the environment
  const char* section;       // settings file: [section], nullptr when the file has it not
  const char* name;          // settings file: name = value
  const char* defaultValue;  // as the settings file writes it ("" where no value is the default)
  SettingPlace place;
  const char* expected;      // what a good value is, as the error line says it
  // Takes a value's text into the settings; false for a bad value.
  bool (*take)(const char* text, RunSettings& into);
  const char* help;          // one line, as the README's table has it (Markdown)
};

// The rows, in the order the README and the man page list them.
extern const std::span<const SettingRow> SettingRows;

// The row of a PC_ variable, or nullptr.
const SettingRow* SettingRowOf(const char* variable);

// Takes the settings of one place from `lookup` (a setting's text by its variable, nullptr when
// unset) into `into`; a bad value goes to `refuse`, which ends the run.
using SettingLookup = const char* (*)(const char* variable);
using SettingRefusal = void (*)(const char* variable, const char* value, const char* expected);
void TakeSettings(SettingPlace place, SettingLookup lookup, SettingRefusal refuse, RunSettings& into);
