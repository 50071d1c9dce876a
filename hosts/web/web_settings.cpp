// The page's settings file: the player's key maps ([keys], [gamepad]) and volume ([sound]),
// in the same format as the native programs' zanbrel.conf and read by the same reader
// (hosts/common/settings_text.h, over the one settings table); a volume it sets is the page's
// volume as the program starts (page.js). The page keeps its text in the
// browser's storage (page/storage.js) and hands it to the program at start (Module.settingsText);
// the player edits it on the page's settings panel (page.js), which keeps a new text only once
// this reader has taken it whole (CheckPageSettings, through a program's module that does not
// run). The other settings ([window], [game]) are checked as the native programs check them and
// left aside: the page sizes its own picture and has its own choice of the game's speed. A file
// the reader refuses at start (kept by another version of the page) is said on the page in one
// line, and the program runs with the defaults.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "hosts/common/key_map.h"
#include "hosts/common/read_file.h"
#include "hosts/common/settings_table.h"
#include "hosts/common/settings_text.h"
#include "hosts/web/web_host.h"

namespace {
constexpr const char* PageSettingsName = "zanbrel.conf";
constexpr size_t LargestPageSettings = 1 << 20;  // as the native file's reader takes

// The bytes of the page's settings text (UTF-8), or -1 when the page gives none.
EM_JS(int, PageSettingsLength, (), {
  const text = Module.settingsText;
  return typeof text == 'string' ? lengthBytesUTF8(text) : -1;
});

EM_JS(void, CopyPageSettings, (char* into, int size), { stringToUTF8(Module.settingsText, into, size); });

EM_JS(void, TellSettingsAnswer, (int refused, const char* line), {
  Module.settingsAnswer = {refused: refused != 0, line: UTF8ToString(line)};
});

// The volume the file sets: the page's volume (its minus and plus keys change it) at the start.
EM_JS(void, GiveSettingsVolume, (int volume), { if (Module.settingsVolume) Module.settingsVolume(volume); });

EM_JS(void, ShowSettingsNotice, (const char* line), {
  if (Module.showNotice) Module.showNotice(UTF8ToString(line));
});

// The page's settings text; false when there is none.
bool PageSettingsText(std::string& text) {
  const int length = PageSettingsLength();
  if (length < 0) return false;
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  CopyPageSettings(buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(length));
  text = std::move(buffer);
  return true;
}

// Reads the text whole: false with the one line that says why not.
bool ReadPageSettingsText(const std::string& text, SettingsContents& contents, std::string& refused) {
  if (text.size() > LargestPageSettings) {
    refused = std::string(PageSettingsName) + ": " + ReadFileReason(EFBIG, LargestPageSettings);
    return false;
  }
  SettingsRefusal refusal;
  if (!ReadSettingsText(text, contents, refusal) || !CheckSettingsValues(contents, refusal)) {
    refused = std::string(PageSettingsName) + ": line " + std::to_string(refusal.line) + ": " + refusal.reason;
    return false;
  }
  return true;
}

// The names of the file's settings the page leaves aside, as "fullscreen, scale".
std::string LeftAside(const SettingsContents& contents) {
  std::vector<std::string> names;
  for (const SettingsValue& each : contents.values) {
    const SettingRow* setting = SettingRowOf(each.variable);
    if (setting == nullptr || PageTakesSetting(each.variable)) continue;
    if (std::find(names.begin(), names.end(), setting->name) == names.end()) names.push_back(setting->name);
  }
  std::string shown;
  for (const std::string& name : names) shown += (shown.empty() ? "" : ", ") + name;
  return shown;
}

const SettingsContents* Taking = nullptr;  // the contents TakeSettings looks up

const char* TakenValue(const char* variable) {
  if (!PageTakesSetting(variable)) return nullptr;
  const char* found = nullptr;
  for (const SettingsValue& each : Taking->values)
    if (std::string(each.variable) == variable) found = each.value.c_str();  // a later line wins
  return found;
}

void NoRefusal(const char*, const char*, const char*) {}  // checked whole before
}  // namespace

bool PageTakesSetting(const char* variable) { return std::string(variable) == "PC_VOLUME"; }

void ReadPageSettings() {
  PlayerKeyMaps = KeyMaps{};
  std::string text, refused;
  SettingsContents contents;
  if (!PageSettingsText(text)) return;
  if (!ReadPageSettingsText(text, contents, refused)) {
    ShowSettingsNotice((refused + " (the page's settings): this run has the defaults").c_str());
    return;
  }
  PlayerKeyMaps = contents.maps;
  RunSettings settings;
  Taking = &contents;
  TakeSettings(SettingPlace::Host, TakenValue, NoRefusal, settings);
  const bool volumeSet = TakenValue("PC_VOLUME") != nullptr;
  Taking = nullptr;
  if (volumeSet) GiveSettingsVolume(settings.host.volume);
}

extern "C" EMSCRIPTEN_KEEPALIVE void CheckPageSettings() {
  std::string text, refused;
  SettingsContents contents;
  if (!PageSettingsText(text)) text.clear();
  if (!ReadPageSettingsText(text, contents, refused)) {
    TellSettingsAnswer(1, refused.c_str());
    return;
  }
  const std::string aside = LeftAside(contents);
  const std::string remark = "the page leaves aside " + aside + ": it sizes its own picture, and its game speed is chosen on it";
  TellSettingsAnswer(0, aside.empty() ? "" : remark.c_str());
}
