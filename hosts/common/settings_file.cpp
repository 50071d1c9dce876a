#include "hosts/common/settings_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/common/key_map.h"
#include "hosts/common/read_file.h"
#include "hosts/common/settings_table.h"
#include "hosts/common/settings_text.h"
#include "os/values.h"
#include "os/work_file.h"

namespace {

constexpr size_t LargestFile = 1 << 20;

struct FileValue {
  const char* variable;
  std::string value;
  int line;
  bool hidden = false;  // not in force while an earlier line of the setting is checked
};

// `path` stays empty when there is no home folder, and `found` stays false when the file is not
// there.
struct SettingsFileState {
  std::string path;
  bool found = false;
  std::vector<FileValue> values;
};
SettingsFileState File;

// Section and setting names match in either case, so "Scale" in [Window] finds the row for scale.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

const SettingRow* SettingOf(const char* variable) {
  const SettingRow* row = SettingRowOf(variable);
  return row && row->section ? row : nullptr;
}

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// The file is named whole, escaped as values are.
std::string ShownPath(const std::string& path) { return ShownValue(path, SIZE_MAX); }

std::string Place(const std::string& path, int line) { return ShownPath(path) + ": line " + std::to_string(line) + ": "; }

// The file's name = value lines; false with the reason (and `line`) for a line that is none,
// a line too long or a NUL byte (settings_text.h).
bool ParseText(const std::string& text, std::vector<SettingsLine>& parsed, int& line, std::string& error) {
  SettingsRefusal refusal;
  if (ParseSettingsText(text, parsed, refusal)) return true;
  line = refusal.line;
  error = refusal.reason;
  return false;
}

// Callers rely on this not returning: TakeSetting goes on to use a pointer that would be null.
// File.path has to be set before, as the message names it.
[[noreturn]] void RefuseLine(int line, const std::string& why) {
  std::fprintf(stderr, "%s%s\n", Place(File.path, line).c_str(), why.c_str());
  std::exit(125);
}

// The folder of `path` and those above it, made where missing (for the owner alone, as the
// configuration folders are).
bool MakeFolders(const std::string& path) {
  // The search starts at 1 to pass the root's slash, and the last name is not made, having no
  // slash after it: /a/b/c.conf makes /a, then /a/b.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    // A folder that is already there is no failure. For any other, errno is left as it is for
    // WriteFileSettings to put into words.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A name = value line with a new value: the name, the spacing and an inline comment stay.
std::string WithValue(const std::string& line, const std::string& value) {
  // ParseText has accepted the line, so it holds a separator. With the value 3, "scale = 2  ; big"
  // becomes "scale = 3  ; big": the end is first set at the semicolon, then moved back over the
  // two blanks.
  const size_t equals = line.find_first_of("=:");
  size_t start = line.find_first_not_of(" \t", equals + 1);
  if (start == std::string::npos) start = line.size();
  size_t end = line.find_first_of("\r\n", start);
  if (end == std::string::npos) end = line.size();
  for (size_t at = start; at < end; ++at) {
    // As in libinih, a semicolon starts a comment only after a blank; in "a;b" it belongs to the
    // value.
    if (line[at] == ';' && at > start && (line[at - 1] == ' ' || line[at - 1] == '\t')) {
      end = at;
      break;
    }
  }
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, start) + value + line.substr(end);
}

// Where a setting goes in the lines: the line that sets it (replace), else after the last line
// of its section (insert); -1 when the section is not there.
int LineFor(const std::vector<std::string>& lines, const std::vector<SettingsLine>& parsed, const SettingRow& setting,
            bool& replace) {
  int found = -1, lastOfSection = -1;
  for (const SettingsLine& each : parsed) {
    if (!SameName(each.section, setting.section)) continue;
    lastOfSection = each.line - 1;
    if (SameName(each.name, setting.name)) found = each.line - 1;
  }
  replace = found >= 0;
  if (replace) return found;
  if (lastOfSection >= 0) return lastOfSection + 1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (SameName(Trimmed(lines[i]), ("[" + std::string(setting.section) + "]").c_str())) lastOfSection = static_cast<int>(i) + 1;
  return lastOfSection;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Sets one setting in the file's text.
bool SetInText(std::string& text, const SettingRow& setting, const std::string& value, std::string& error) {
  std::vector<SettingsLine> parsed;
  int line = 0;
  if (!ParseText(text, parsed, line, error)) {
    error = "line " + std::to_string(line) + ": " + error;
    return false;
  }
  std::vector<std::string> lines = SplitSettingsLines(text);
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
  bool replace = false;
  const int at = LineFor(lines, parsed, setting, replace);
  // A new line ends as the line before it does.
  const bool crlf = at > 0 && static_cast<size_t>(at) <= lines.size() && lines[static_cast<size_t>(at) - 1].size() > 1 &&
                    lines[static_cast<size_t>(at) - 1].compare(lines[static_cast<size_t>(at) - 1].size() - 2, 2, "\r\n") == 0;
  const std::string newLine = std::string(setting.name) + " = " + value + (crlf ? "\r\n" : "\n");
  if (replace) {
    lines[static_cast<size_t>(at)] = WithValue(lines[static_cast<size_t>(at)], value);
  } else if (at >= 0) {
    lines.insert(lines.begin() + at, newLine);
  } else {
    if (!lines.empty()) lines.push_back("\n");
    lines.push_back("[" + std::string(setting.section) + "]\n");
    lines.push_back(newLine);
  }
  text = Joined(lines);
  return true;
}

// The lock every window of the player takes to write the file back: the settings folder
// itself, opened read-only, so no lock file exists and nothing planted there stands in for it.
// Another window holds it only while it reads, changes and replaces the file: a lock held far
// longer than that is given up on, so the program still ends. -1, with errno set, when it
// cannot be had.
constexpr int SettingsLockTries = 500;
constexpr useconds_t SettingsLockStep = 10000;  // 5 s in all

int LockSettingsFolder(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  for (int attempt = 0; attempt < SettingsLockTries; ++attempt) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return descriptor;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (errno == EWOULDBLOCK) errno = EDEADLK;  // told as held for good when the tries run out
    usleep(SettingsLockStep);
  }
  const int error = errno;
  close(descriptor);
  errno = error;
  return -1;
}

// Reads the file as it is now, sets each value in it and replaces it; false with the reason.
bool ChangeFileSettings(const std::string& path, const std::vector<std::pair<const char*, std::string>>& values,
                        std::string& error) {
  std::string text;
  const int readError = ReadRegularFile(path, LargestFile, text);
  if (readError != 0 && readError != ENOENT) {
    error = ReadFileReason(readError, LargestFile);
    return false;
  }
  for (const auto& [variable, value] : values) {
    const SettingRow* setting = SettingOf(variable);
    if (setting != nullptr && !SetInText(text, *setting, value, error)) return false;
  }
  if (!WriteWholeFile(path, text.data(), text.size())) {
    error = WorkFileReason(errno);
    return false;
  }
  return true;
}

// True when the file cannot be read because the way to it is closed (a folder on the way
// that may not be searched, or that is no folder): then there is no file to be seen, as when
// a game runs as another user with HOME still set. A file that is there and cannot be read
// is no such case.
bool Unreachable(const std::string& path, int error) {
  if (error != EACCES && error != ENOTDIR) return false;
  struct stat info{};
  return lstat(path.c_str(), &info) != 0 && (errno == EACCES || errno == ENOTDIR || errno == ENOENT);
}

// Pads to 24 columns so that the notes line up: "scale = 0" has 9 characters and gets 15 blanks. A
// longer line still gets one, which keeps the semicolon after it the start of a comment.
std::string Padded(const std::string& line) { return line.size() < 24 ? line + std::string(24 - line.size(), ' ') : line + " "; }

}  // namespace

std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative or empty XDG_CONFIG_HOME is passed over for HOME. If HOME is not absolute either,
  // the result is empty, which callers take to mean that there is no place for the file.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    base = std::string(home) + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/zanbrel/zanbrel.conf";
}

void ReadSettingsFile() {
  File = SettingsFileState{};
  PlayerKeyMaps = KeyMaps{};
  File.path = SettingsFilePath();
  if (File.path.empty()) return;
  std::string text;
  const int error = ReadRegularFile(File.path, LargestFile, text);
  if (error == ENOENT) return;
  if (Unreachable(File.path, error)) {
    std::fprintf(stderr, "%s: cannot be reached: %s; started without it\n", ShownPath(File.path).c_str(),
                 std::strerror(error));
    return;
  }
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot read: %s\n", ShownPath(File.path).c_str(), ReadFileReason(error, LargestFile).c_str());
    std::exit(125);
  }
  File.found = true;
  SettingsContents contents;
  SettingsRefusal refusal;
  if (!ReadSettingsText(text, contents, refusal)) RefuseLine(refusal.line, refusal.reason);
  for (const SettingsValue& each : contents.values) File.values.push_back({each.variable, each.value, each.line});
  PlayerKeyMaps = contents.maps;
}

bool SettingsFileFound() { return File.found; }

const char* SettingsFileValue(const char* variable, int& line) {
  const FileValue* found = nullptr;
  for (const FileValue& value : File.values)
    if (!value.hidden && std::strcmp(value.variable, variable) == 0) found = &value;  // a later line wins
  if (found == nullptr) return nullptr;
  line = found->line;
  return found->value.c_str();
}

void CheckHiddenFileValues(void (*read)()) {
  for (size_t earlier = 0; earlier < File.values.size(); ++earlier) {
    bool hides = false;
    for (size_t later = earlier + 1; later < File.values.size(); ++later) {
      if (std::strcmp(File.values[later].variable, File.values[earlier].variable) != 0) continue;
      File.values[later].hidden = true;
      hides = true;
    }
    if (hides) read();
    for (FileValue& value : File.values) value.hidden = false;
  }
}

void RefuseFileSetting(const char* variable, const char* value, const char* expected) {
  int line = 0;
  SettingsFileValue(variable, line);
  RefuseLine(line, BadSettingsValue(variable, value, expected));
}

bool WriteFileSettings(const std::vector<std::pair<const char*, std::string>>& values, std::string& error) {
  const std::string path = SettingsFilePath();
  if (path.empty()) {
    error = "no home folder to keep it in";
    return false;
  }
  if (!MakeFolders(path)) {
    error = WorkFileReason(errno);
    return false;
  }
  // Read, changed and replaced under the one lock, so that windows ending together each keep
  // their change.
  const int lock = LockSettingsFolder(path);
  if (lock < 0) {
    error = errno == EDEADLK ? "another program holds the settings folder's lock" : WorkFileReason(errno);
    return false;
  }
  const bool changed = ChangeFileSettings(path, values, error);
  close(lock);
  return changed;
}

std::string DescribeSettings() {
  std::string out;
  if (File.path.empty()) {
    out += "; settings file: none (no home folder)\n";
  } else {
    out += "; settings file: " + ShownPath(File.path) + (File.found ? "\n" : " (not there: the defaults)\n");
  }
  const char* section = "";
  for (const SettingRow& setting : SettingRows) {
    if (setting.section == nullptr) continue;
    if (std::strcmp(section, setting.section) != 0) out += "[" + std::string(section = setting.section) + "]\n";
    int line = 0;
    std::string value = setting.defaultValue, from = "default";
    if (const char* fromFile = SettingsFileValue(setting.variable, line)) {
      value = ShownValue(fromFile);
      from = "line " + std::to_string(line);
    }
    if (const char* fromVariable = std::getenv(setting.variable)) {
      value = ShownValue(fromVariable);
      from = setting.variable;
    }
    out += Padded(std::string(setting.name) + " = " + value) + "; " + from + "\n";
  }
  out += "[keys]\n";
  const std::vector<KeyMapEntry>& keys = PlayerKeyMaps.keys;
  for (size_t i = 0; i < keys.size(); ++i) {
    bool later = false;  // a later line for the same key is the one in force
    for (size_t j = i + 1; j < keys.size(); ++j) later = later || keys[j].from == keys[i].from;
    if (!later)
      out += Padded(KeyMapName(keys[i].from) + " = " + KeyMapName(keys[i].to)) + "; line " + std::to_string(keys[i].line) + "\n";
  }
  out += "[gamepad]\n";
  for (int button = 0; button < GamepadButtons; ++button) {
    std::string from = "default";
    for (const KeyMapEntry& entry : PlayerKeyMaps.buttons)
      if (entry.from == button) from = "line " + std::to_string(entry.line);
    out += Padded(std::string(NameOfGamepadButton(button)) + " = " + KeyMapName(GamepadButtonKey(button))) + "; " +
           from + "\n";
  }
  return out;
}
