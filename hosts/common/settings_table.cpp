/*
 * Turns the text of each setting into a typed field of RunSettings, and holds the one table that
 * ties a PC_ variable to its section, default, expected form and take function. TakeSettings walks
 * the rows of one place in table order, asks the caller's lookup for the text and hands it to the
 * row's take function; a false answer goes to the caller's refusal. A take function may have
 * written part of its result before it answers false, so the settings are not for use after a
 * refusal.
 */
#include "hosts/common/settings_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/game_speed.h"
#include "os/values.h"

namespace {
// Exact comparison, capitals included: `VGA` is not `vga`, so TakeVideo refuses it.
bool Is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

// ---- The machine's ---------------------------------------------------------------------------

bool TakeCpu(const char* text, RunSettings& into) {
  double& cpu = into.machine.cpu;
  // The range is tested after the number is in the settings, both ends included. The tests ask for
  // what must hold, so a NaN would be refused as well.
  return ParseNumber(text, cpu) && cpu >= 0.01 && cpu <= 1000;
}

bool TakeHeap(const char* text, RunSettings& into) {
  uint64_t bytes = 0;
  // 589824 is 576 * 1024, the 576K of the row's expected text. Testing the 64-bit count first
  // means the cast to 32 bits below loses nothing.
  if (!ParseBytes(text, bytes) || bytes > 589824) return false;
  into.machine.heap = static_cast<uint32_t>(bytes);
  return true;
}

bool TakeVideo(const char* text, RunSettings& into) {
  VideoAdapter& video = into.machine.video;
  if (Is(text, "vga")) video = VideoAdapter::Vga;
  else if (Is(text, "ega")) video = VideoAdapter::Ega;
  else if (Is(text, "cga")) video = VideoAdapter::Cga;
  else return false;
  return true;
}

// The digits of a BLASTER field after its letter, in the base given, nothing else; at most
// four digits.
bool ParseField(const char* digits, int base, long& value) {
  const size_t length = std::strlen(digits);
  // An empty field (a bare `A`) is refused, and four digits at most keep the value within 0xFFFF,
  // so strtol cannot overflow.
  if (length == 0 || length > 4) return false;
  // strtol by itself would pass over leading blanks, take a sign or a 0x prefix and stop at the
  // first bad character; testing each character first leaves it nothing but digits of the base.
  for (const char* p = digits; *p; ++p)
    if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(*p)) : !std::isdigit(static_cast<unsigned char>(*p)))
      return false;
  value = std::strtol(digits, nullptr, base);
  return true;
}

// "A220 I7" (further fields D1, H5, T6, P330, E620 are accepted and ignored) or "none".
bool ParseSoundBlaster(const char* text, MachineSettings& settings) {
  // `none` is matched as a whole and in lower case; port and interrupt keep the values they had.
  if (std::strcmp(text, "none") == 0) {
    settings.soundBlaster = false;
    return true;
  }
  bool port = false, irq = false;
  // strtok writes NULs into the text it cuts, and `text` is const, so a copy is cut. Runs of
  // spaces count as one, and no token is empty.
  std::string buffer = text;
  for (char* token = std::strtok(buffer.data(), " "); token; token = std::strtok(nullptr, " ")) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    long value = 0;
    if (letter == 'A') {
      // The port is hexadecimal: A220 gives 0x220, within 0x200 to 0x2F0. A second A field
      // replaces the first.
      if (!ParseField(token + 1, 16, value) || value < 0x200 || value > 0x2F0) return false;
      settings.soundBlasterPort = static_cast<uint16_t>(value);
      port = true;
    } else if (letter == 'I') {
      // The interrupt is decimal, unlike the other fields: I10 is ten, where base 16 would make it
      // sixteen.
      if (!ParseField(token + 1, 10, value) || value < 2 || value > 15) return false;
      settings.soundBlasterIrq = static_cast<uint8_t>(value);
      irq = true;
    } else if (!std::strchr("DHTPE", letter) || !ParseField(token + 1, 16, value)) {
      // Reached for an unknown letter, as in `X5`, or for an ignored field with bad digits, as in
      // `DZ`: ignored fields must still hold one to four hex digits.
      return false;
    }
  }
  settings.soundBlaster = true;
  return port && irq;
}

bool TakeSoundBlaster(const char* text, RunSettings& into) { return ParseSoundBlaster(text, into.machine); }

bool TakeSkipWaits(const char* text, RunSettings& into) { return ParseFlag(text, into.machine.skipBusyWaits); }

bool TakeClock(const char* text, RunSettings& into) {
  into.machine.clockSet = true;
  return ParseClock(text, into.machine.clockHundredths);
}

// ---- The hosts' ------------------------------------------------------------------------------

bool TakeHost(const char* text, RunSettings& into) {
  // The empty text passes too: it is the row's default and names no host.
  if (!Is(text, "sdl") && !Is(text, "terminal") && !Is(text, "headless") && *text) return false;
  into.host.host = text;
  return true;
}

bool TakeScript(const char* text, RunSettings& into) {
  into.host.script = text;
  return true;
}

bool TakeRecord(const char* text, RunSettings& into) {
  into.host.record = text;
  return true;
}

bool TakeCapture(const char* text, RunSettings& into) {
  into.host.capture = text;
  // An empty folder name is refused, unlike the empty path that the script, recording, audio and
  // film settings accept.
  return *text != 0;
}

bool TakeAudio(const char* text, RunSettings& into) {
  into.host.audio = text;
  return true;
}

bool TakeFilm(const char* text, RunSettings& into) {
  into.host.film = text;
  return true;
}

// Whole numbers separated by commas, at most a few (each frame kept is a picture file).
bool TakeFilmSnaps(const char* text, RunSettings& into) {
  constexpr size_t MostFrames = 100;
  std::vector<uint64_t>& numbers = into.host.filmSnaps;
  std::string rest = text;
  // Takes one number a turn: `869,870` gives 869 with rest `870`, then 870 with no comma left,
  // which ends the loop.
  for (;;) {
    const size_t comma = rest.find(',');
    uint64_t number = 0;
    // With no comma, substr(0, npos) is the whole rest. The size is tested before the push, so the
    // hundredth number is kept and one more refuses the value. Numbers already in filmSnaps count
    // against the same limit.
    if (!ParseWhole(rest.substr(0, comma).c_str(), number) || numbers.size() >= MostFrames) return false;
    numbers.push_back(number);
    if (comma == std::string::npos) return true;
    rest = rest.substr(comma + 1);
  }
}

bool TakeTimeout(const char* text, RunSettings& into) {
  double& timeout = into.host.timeout;
  // Both ends are excluded: 0 is refused, and so is 1e7 itself.
  return ParseNumber(text, timeout) && timeout > 0 && timeout < 1e7;
}

bool TakeRealtime(const char* text, RunSettings& into) { return ParseFlag(text, into.host.realtime); }

bool TakeJournal(const char* text, RunSettings& into) {
  if (!Is(text, "on") && !Is(text, "new") && !Is(text, "off")) return false;
  into.host.journal = text;
  return true;
}

bool TakeFullscreen(const char* text, RunSettings& into) { return ParseFlag(text, into.host.fullscreen); }

// A whole number from 0 to `most`.
bool TakeWholeUpTo(const char* text, uint64_t most, int& into) {
  uint64_t value = 0;
  // Compared as 64 bits before the cast, so a huge number is refused and cannot wrap into the
  // range; `most` must itself fit an int.
  if (!ParseWhole(text, value) || value > most) return false;
  into = static_cast<int>(value);
  return true;
}

bool TakeScale(const char* text, RunSettings& into) { return TakeWholeUpTo(text, 16, into.host.scale); }

bool TakeAspect(const char* text, RunSettings& into) {
  if (Is(text, "1:1")) into.host.squarePixels = true;
  else if (Is(text, "4:3")) into.host.squarePixels = false;
  else return false;
  return true;
}

bool TakePause(const char* text, RunSettings& into) {
  if (Is(text, "focus")) into.host.pauseOnFocusLoss = true;
  else if (Is(text, "never")) into.host.pauseOnFocusLoss = false;
  else return false;
  return true;
}

bool TakeFilter(const char* text, RunSettings& into) {
  ScaleFilter& filter = into.host.filter;
  if (Is(text, "sharp")) filter = ScaleFilter::Sharp;
  else if (Is(text, "nearest")) filter = ScaleFilter::Nearest;
  else if (Is(text, "smooth")) filter = ScaleFilter::Smooth;
  else return false;
  return true;
}

bool TakeVsync(const char* text, RunSettings& into) { return ParseFlag(text, into.host.vsync); }

bool TakeVolume(const char* text, RunSettings& into) { return TakeWholeUpTo(text, 100, into.host.volume); }

bool TakeSpeed(const char* text, RunSettings& into) {
  // The row's expected text repeats the accepted names (100, 80, 67 or 50), so the two have to
  // change together.
  const GameSpeed* speed = GameSpeedNamed(text);
  if (speed == nullptr) return false;
  into.host.gameSpeed = speed->percent;
  return true;
}

bool TakeRender(const char* text, RunSettings& into) {
  if (!Is(text, "gl") && !Is(text, "surface") && *text) return false;
  into.host.render = text;
  return true;
}

bool TakeVerbose(const char* text, RunSettings& into) { return ParseFlag(text, into.host.verbose); }

constexpr SettingPlace Machine = SettingPlace::Machine, Host = SettingPlace::Host;
}  // namespace

namespace {
// The settings file's rows of one section together, in the order --settings shows them.
const SettingRow Rows[] = {
    {"PC_HOST", nullptr, nullptr, "", Host, "sdl, terminal or headless", TakeHost,
     "`sdl`, `terminal` or `headless`"},
    {"PC_SCRIPT", nullptr, nullptr, "", Host, "", TakeScript, "input script (below)"},
    {"PC_RECORD", nullptr, nullptr, "", Host, "", TakeRecord,
     "write every key event of the run as a script that replays it exactly"},
    {"PC_CAPTURE", nullptr, nullptr, ".", Host, "a folder", TakeCapture,
     "folder for `snap` and `text` captures (default: the current folder)"},
    {"PC_AUDIO", nullptr, nullptr, "", Host, "", TakeAudio, "write all sound as a WAV file"},
    {"PC_FILM", nullptr, nullptr, "", Host, "", TakeFilm,
     "write the film of the run: every frame the PC showed, with its virtual time (below)"},
    {"PC_FILMSNAP", nullptr, nullptr, "", Host, "frame numbers, as 869,870", TakeFilmSnaps,
     "frame numbers, `869,870`: those frames as pictures, `frame-000869.png` … in the capture folder"},
    {"PC_CPU", nullptr, nullptr, "1", Machine, "a speed from 0.01 to 1000 times the reference PC", TakeCpu,
     "speed of the PC relative to the reference PC (default 1; 2 is twice as fast)"},
    {"PC_HEAP", nullptr, nullptr, "400K", Machine, "bytes of heap, at most 576K", TakeHeap,
     "bytes of heap at start (`409600` or `400K`; at most `576K`)"},
    {"PC_VIDEO", nullptr, nullptr, "vga", Machine, "vga, ega or cga", TakeVideo,
     "`vga` (default), `ega` or `cga` (text modes only; `speedset` then writes the screen the snow-free way)"},
    {"PC_SOUNDBLASTER", nullptr, nullptr, "A220 I7", Machine, "like \"A220 I7\", or none", TakeSoundBlaster,
     "the card's port and interrupt, `A220 I7` (default), or `none`"},
    {"PC_CLOCK", nullptr, nullptr, "", Machine, "HH:MM:SS.hh", TakeClock,
     "time of day at power-on, `HH:MM:SS.hh` (default: the host's local time)"},
    {"PC_SKIPWAITS", nullptr, nullptr, "1", Machine, "0 or 1", TakeSkipWaits,
     "`1` (default): a streak of polls of port 3DAh is charged in one step (below); `0` charges each read"},
    {"PC_TIMEOUT", nullptr, nullptr, "3600", Host, "virtual seconds", TakeTimeout,
     "virtual seconds after which a headless run ends with status 124 (default 3600)"},
    {"PC_REALTIME", nullptr, nullptr, "0", Host, "0 or 1", TakeRealtime,
     "`1`: a headless run keeps pace with the wall clock"},
    {"PC_JOURNAL", nullptr, nullptr, "on", Host, "on, new or off", TakeJournal,
     "`on` (default): the game keeps its journal and resumes an unfinished game; `new`: keeps one, resumes none "
     "(as `--new`); `off`: neither"},
    {"PC_FULLSCREEN", "window", "fullscreen", "0", Host, "0 or 1", TakeFullscreen,
     "`1` starts the window full screen (Alt+Enter or F11 toggles, F12 saves a screenshot)"},
    {"PC_SCALE", "window", "scale", "0", Host, "0 to 16", TakeScale,
     "`0` fits the window freely; `1`–`16` integer scaling"},
    {"PC_ASPECT", "window", "aspect", "4:3", Host, "4:3 or 1:1", TakeAspect,
     "`4:3` (default) or `1:1` square pixels, in the window"},
    {"PC_PAUSE", "window", "pause", "focus", Host, "focus or never", TakePause,
     "`focus` (default): the window pauses the PC while it is not in front; `never`"},
    {"PC_FILTER", "window", "filter", "sharp", Host, "sharp, nearest or smooth", TakeFilter,
     "how the window scales the picture: `sharp` (default: a whole multiple nearest-neighbour, then smoothly to the "
     "fit, so every pixel is as wide as the next; nearest-neighbour exactly where the fit is a whole multiple), "
     "`nearest`, `smooth`"},
    {"PC_VSYNC", "window", "vsync", "1", Host, "0 or 1", TakeVsync,
     "`1` (default): presents wait for the display's refresh where the driver offers it; `0` presents each frame as "
     "it comes"},
    {"PC_VOLUME", "sound", "volume", "100", Host, "0 to 100", TakeVolume,
     "the window's sound, `0` (silent) to `100` (default) percent of the PC's; captures and `PC_AUDIO` keep the PC's "
     "own"},
    {"PC_SPEED", "game", "speed", "100", Host, "100, 80, 67 or 50", TakeSpeed,
     "the game's pace: `100` (default, as `speedset` measured), or slower: `80`, `67`, `50` (below)"},
    {"PC_RENDER", nullptr, nullptr, "", Host, "gl or surface", TakeRender,
     "`gl` or `surface`: the window's way to the screen (default: the host chooses, below)"},
    {"PC_VERBOSE", nullptr, nullptr, "0", Host, "0 or 1", TakeVerbose,
     "`1`: the window host says how it draws, and at the end what it presented and when"},
};
}  // namespace
// The array is private to this file and reached through this span, which takes its length from it:
// a row added needs no count changed.
const std::span<const SettingRow> SettingRows(Rows);

// Matches the variable's exact name, walking from the first row. The pointer is into the static
// table, so it stays good for the whole run.
const SettingRow* SettingRowOf(const char* variable) {
  for (const SettingRow& row : SettingRows)
    if (std::strcmp(row.variable, variable) == 0) return &row;
  return nullptr;
}

void TakeSettings(SettingPlace place, SettingLookup lookup, SettingRefusal refuse, RunSettings& into) {
  for (const SettingRow& row : SettingRows) {
    if (row.place != place) continue;
    // A setting that lookup does not have leaves its field as the caller made it: the row's
    // defaultValue is not applied here.
    const char* value = lookup(row.variable);
    // An empty text is a value, not an unset setting, and goes to the take function. If `refuse`
    // came back, the loop would go on to the next row.
    if (value != nullptr && !row.take(value, into)) refuse(row.variable, value, row.expected);
  }
}
