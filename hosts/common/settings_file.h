// The player's settings file, $XDG_CONFIG_HOME/zanbrel/zanbrel.conf (~/.config/zanbrel/ by
// default), in the grammar of settings_text.h. Its [window] and [sound] lines give the values of PC_
// variables (the rows of settings_table.h with a section), which the variables themselves
// override; [keys] and [gamepad] hold the key maps (key_map.h). A bad line, an unknown name, or a map that leaves no
// way to send Enter or Escape ends the run with one line naming the file, the line and the
// value, exit status 125. The window writes back what the player changed in it (full screen,
// scale) through the work-file writer, keeping the file's comments and order.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The settings file's path; empty when there is no home folder to keep it in.
std::string SettingsFilePath();
// Reads the settings file (none is no error) into the values below and PlayerKeyMaps; on a bad
// line writes "FILE: line N: ..." to stderr and exits with 125. A file that cannot be reached
// (the way to it is closed) is none, with one line that says so.
void ReadSettingsFile();
// Whether the file was there.
bool SettingsFileFound();
// The file's value for a PC_ variable and its line, or nullptr when the file has none.
const char* SettingsFileValue(const char* variable, int& line);
// Runs `read`, the reader of the values in force, once for each line of the file that a later
// line of the same setting hides, with that line in force: a bad value anywhere in the file is
// refused with its own line, whatever follows it.
void CheckHiddenFileValues(void (*read)());
// Refuses the file's value of a PC_ variable: "FILE: line N: bad value "V" for NAME (expected)",
// exit status 125.
[[noreturn]] void RefuseFileSetting(const char* variable, const char* value, const char* expected);

// Writes new values for PC_ variables' settings into the file as it is now: each line that set
// one gets the new value (its name, spacing and comment kept), a setting the file lacks is added
// to its section; the rest of the file stays as it was. The file is read, changed and replaced
// under one lock that every window of the player takes (the settings folder itself), so two
// windows that end together keep both changes. False with the reason in `error`.
bool WriteFileSettings(const std::vector<std::pair<const char*, std::string>>& values, std::string& error);

// What --settings prints: the file's path, and every setting in force with where it came from.
std::string DescribeSettings();
