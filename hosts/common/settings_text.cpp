/*
 * Reads the text of a settings file in stages. ParseSettingsText cuts it into lines and turns them
 * into name = value records, each with its section and line number; ReadSettingsText then sorts
 * the records into setting values and key maps and checks the maps as a whole. The values stay
 * plain text until CheckSettingsValues, a separate call, tries each one with its row's take
 * function. Each stage stops at its first fault and fills the refusal, and the caller's output is
 * replaced only on success.
 */
#include "hosts/common/settings_text.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "hosts/common/settings_table.h"
#include "os/values.h"

namespace {

const char* const KeysSection = "keys";
const char* const GamepadSection = "gamepad";
const char* const ByteOrderMark = "\xEF\xBB\xBF";

// strcasecmp stops at a NUL, so this relies on ParseSettingsText having refused lines that hold
// one.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Blanks as the C library's isspace has them: the space, tab, line ends, vertical tab, form feed.
bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns a view into the same characters, not a copy: the text must outlive it.
std::string_view Stripped(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// A line as the error lines show it: without the blanks around it.
std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// Where in `text` the first of `stops` is, or a comment at the end of the line (; after a
// blank); the text's length when neither is there.
size_t StopOrComment(std::string_view text, std::string_view stops) {
  // Starts false, so a ; at the very start of `text` is no comment: `name=;x` has the value `;x`,
  // while `name= ;x` has an empty one.
  bool afterBlank = false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (stops.find(text[at]) != std::string_view::npos || (afterBlank && text[at] == ';')) return at;
    afterBlank = Blank(text[at]);
  }
  return text.size();
}

// One line of the grammar into `section` or `parsed`: false when it is none.
bool ParseLine(std::string_view line, int number, std::string& section, std::vector<SettingsLine>& parsed) {
  const std::string_view text = Stripped(line);
  // Blank and comment lines are good lines that add nothing.
  if (text.empty() || text.front() == ';' || text.front() == '#') return true;
  if (text.front() == '[') {
    const std::string_view inside = text.substr(1);
    const size_t end = StopOrComment(inside, "]");
    // A comment that starts before the ] leaves the section open, which is refused. The name is
    // kept as written, blanks inside the brackets included.
    if (end == inside.size() || inside[end] != ']') return false;
    section = std::string(inside.substr(0, end));
    return true;
  }
  // The first = or : divides the line, so `a:b=c` is the name `a` with the value `b=c`.
  const size_t equals = StopOrComment(text, "=:");
  if (equals == text.size() || text[equals] == ';') return false;
  std::string_view value = text.substr(equals + 1);
  // The comment is cut before the blanks are stripped, because the blank before the ; is what
  // marks it: ` 1 ; note` becomes ` 1 `, then `1`.
  value = Stripped(value.substr(0, StopOrComment(value, "")));
  // A line before any [section] gets the empty section name, which TakeLine refuses as unknown.
  parsed.push_back({section, std::string(Stripped(text.substr(0, equals))), std::string(value), number});
  return true;
}

bool SectionKnown(const std::string& section) {
  if (SameName(section, KeysSection) || SameName(section, GamepadSection)) return true;
  for (const SettingRow& setting : SettingRows)
    if (setting.section && SameName(section, setting.section)) return true;
  return false;
}

// The settings of the file are the rows of the settings table that have a section.
const SettingRow* SettingNamed(const std::string& section, const std::string& name) {
  // Rows without a section have a null name too, so the section is tested before either is
  // compared.
  for (const SettingRow& setting : SettingRows)
    if (setting.section && SameName(section, setting.section) && SameName(name, setting.name)) return &setting;
  return nullptr;
}

// Rebuilt from the parsed parts: `scale: 2 ; big` is shown as `scale = 2`.
std::string LineShown(const SettingsLine& parsed) { return "\"" + ShownValue(parsed.name + " = " + parsed.value) + "\""; }

// Gives back false so that a caller can record the reason and fail in one return.
bool Refuse(SettingsRefusal& refusal, int line, const std::string& reason) {
  refusal = {line, reason};
  return false;
}

// One name = value line into the values or the key maps.
bool TakeLine(const SettingsLine& parsed, SettingsContents& contents, SettingsRefusal& refusal) {
  const bool keys = SameName(parsed.section, KeysSection), gamepad = SameName(parsed.section, GamepadSection);
  if (keys || gamepad) {
    std::string error;
    if (!AddKeyMapLine(contents.maps, gamepad, parsed.name, parsed.value, parsed.line, error))
      return Refuse(refusal, parsed.line, LineShown(parsed) + ": " + error);
    return true;
  }
  const SettingRow* setting = SettingNamed(parsed.section, parsed.name);
  if (setting == nullptr) {
    // An unknown name has two possible causes; the section is looked up only to report the right
    // one.
    if (!SectionKnown(parsed.section))
      return Refuse(refusal, parsed.line, "unknown section [" + ShownValue(parsed.section) + "]");
    return Refuse(refusal, parsed.line,
                  "unknown setting \"" + ShownValue(parsed.name) + "\" in [" + ShownValue(parsed.section) + "]");
  }
  // Repeated settings are all kept, in file order, so that a hidden earlier value can still be
  // checked.
  contents.values.push_back({setting->variable, parsed.value, parsed.line});
  return true;
}

}  // namespace

// Each line keeps its \n, so the pieces joined give the text back. `a\nb` gives `a\n` and `b`; an
// empty text gives no lines, and a final \n adds no empty one.
std::vector<std::string> SplitSettingsLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

bool ParseSettingsText(const std::string& text, std::vector<SettingsLine>& parsed, SettingsRefusal& refusal) {
  const std::vector<std::string> lines = SplitSettingsLines(text);
  // A pass of its own over the whole text: a NUL or an overlong line is reported even when an
  // earlier line breaks the grammar.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& each = lines[i];
    const int number = static_cast<int>(i + 1);
    if (each.find('\0') != std::string::npos)
      return Refuse(refusal, number, "a NUL byte in \"" + ShownValue(Trimmed(each)) + "\"");
    if (Trimmed(each).size() > SettingsLongestLine)
      return Refuse(refusal, number, "\"" + ShownValue(Trimmed(each)) + "\" is longer than " +
                                         std::to_string(SettingsLongestLine) + " characters");
  }
  std::vector<SettingsLine> found;
  std::string section;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (i == 0 && line.substr(0, 3) == ByteOrderMark) line.remove_prefix(3);
    const int number = static_cast<int>(i + 1);
    if (!ParseLine(line, number, section, found))
      return Refuse(refusal, number, "not a setting: \"" + ShownValue(Trimmed(lines[i])) + "\"");
  }
  parsed = std::move(found);
  return true;
}

bool ReadSettingsText(const std::string& text, SettingsContents& contents, SettingsRefusal& refusal) {
  std::vector<SettingsLine> parsed;
  if (!ParseSettingsText(text, parsed, refusal)) return false;
  SettingsContents read;
  for (const SettingsLine& each : parsed)
    if (!TakeLine(each, read, refusal)) return false;
  int line = 0;
  std::string why;
  // Checked only after the last line, since the maps are judged as a whole. When the line reported
  // is one of the parsed lines its text is shown; otherwise the reason stands alone.
  if (!CheckKeyMaps(read.maps, line, why)) {
    for (const SettingsLine& each : parsed)
      if (each.line == line) return Refuse(refusal, line, LineShown(each) + ": " + why);
    return Refuse(refusal, line, why);
  }
  contents = std::move(read);
  return true;
}

std::string BadSettingsValue(const char* variable, const std::string& value, const char* expected) {
  const SettingRow* setting = SettingRowOf(variable);
  // Names the setting as the file does, `scale` for PC_SCALE, or by its variable when the file has
  // no name for it.
  return "bad value \"" + ShownValue(value) + "\" for " + (setting && setting->name ? setting->name : variable) + " (" +
         expected + ")";
}

bool CheckSettingsValues(const SettingsContents& contents, SettingsRefusal& refusal) {
  for (const SettingsValue& each : contents.values) {
    const SettingRow* setting = SettingRowOf(each.variable);
    // A fresh scratch for each value keeps one value from affecting the next and leaves the real
    // settings alone.
    RunSettings scratch;
    if (setting != nullptr && !setting->take(each.value.c_str(), scratch))
      return Refuse(refusal, each.line, BadSettingsValue(each.variable, each.value, setting->expected));
  }
  return true;
}
