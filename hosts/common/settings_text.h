// The settings file's text and its one grammar, read the same way by every front: the native
// programs' file ($XDG_CONFIG_HOME/zanbrel/zanbrel.conf, settings_file.h) and the page's copy
// in the browser's storage (hosts/web/web_settings.cpp).
//
// INI: "[section]" lines, "name = value" lines ("name: value" too), a line starting with ; or
// # is a comment, and ; after a blank starts a comment at the end of a line. Names of sections
// and settings are matched in any case. An indented line is a line of its own. A UTF-8 byte
// order mark before the first line is passed over. A line longer than SettingsLongestLine
// (without its blanks around it) or holding a NUL byte is refused, so is a line that is none of
// these. The [window] and [sound] lines are the rows of settings_table.h with a section;
// [keys] and [gamepad] hold the key maps (key_map.h).
#pragma once
#include <string>
#include <vector>

#include "hosts/common/key_map.h"

constexpr size_t SettingsLongestLine = 190;

// A name = value line, with its section and line number (from 1).
struct SettingsLine {
  std::string section, name, value;
  int line;
};
// The value of a PC_ variable's setting a line of the file gives.
struct SettingsValue {
  const char* variable;
  std::string value;
  int line;
};
// What a file holds: its settings' values, in the file's order (a later line wins), and its maps.
struct SettingsContents {
  std::vector<SettingsValue> values;
  KeyMaps maps;
};
// Why a text is refused: the line, and the reason as the error line says it after "line N: ".
struct SettingsRefusal {
  int line = 0;
  std::string reason;
};

// The text's lines, each with its line end.
std::vector<std::string> SplitSettingsLines(const std::string& text);
// The text's name = value lines; false with the refusal for a line too long, with a NUL byte,
// or that is no line of the grammar.
bool ParseSettingsText(const std::string& text, std::vector<SettingsLine>& parsed, SettingsRefusal& refusal);
// The text's settings and key maps; false for a line of the grammar's refusals, an unknown
// section or setting, a key map line that is none, or maps that leave no way to send Enter or
// Escape. The values themselves are taken where they are used (a PC_ variable may override one).
bool ReadSettingsText(const std::string& text, SettingsContents& contents, SettingsRefusal& refusal);
// Every value of `contents` taken by its row of the settings table: false with the refusal for
// the first bad one, "bad value "V" for NAME (expected)".
bool CheckSettingsValues(const SettingsContents& contents, SettingsRefusal& refusal);
// A bad value's reason, as the error line says it.
std::string BadSettingsValue(const char* variable, const std::string& value, const char* expected);
