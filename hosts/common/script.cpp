#include "hosts/common/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string_view>

#include "hosts/common/capture.h"
#include "hosts/common/end_at_once.h"
#include "hosts/common/key_names.h"
#include "machine/seam.h"
#include "os/values.h"

bool (*ScriptStopArrived)() = nullptr;

namespace {
// One command as its line gives it; its text is a view into the line.
struct ScriptStep {
  ScriptVerb verb = ScriptVerb::Idle;
  VirtualTime length = 0;
  uint16_t key = 0;
  bool shifted = false;
  std::string_view text;
};

enum class LineKind { Blank, Command, Fault };

// The longest a script may run: far beyond any run (about 146 years), and far enough from
// the end of the clock that the script's time never wraps round.
constexpr VirtualTime LongestScript = NeverTime / 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The line that starts at `at` (without its end of line and a '\r' before it); `at` moves on
// to the next. False at the end of the source.
bool NextLine(std::string_view source, size_t& at, std::string_view& line) {
  if (at >= source.size()) return false;
  const size_t end = source.find('\n', at);
  line = source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? source.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// The next word of `text` from `at`, words being set apart by white space; empty at the end.
std::string_view NextWord(std::string_view text, size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  const size_t start = at;
  while (at < text.size() && !IsSpace(text[at])) ++at;
  return text.substr(start, at - start);
}

std::string Shown(std::string_view value) { return ShownValue(std::string(value)); }

bool ParseLength(std::string_view text, VirtualTime& length) {
  size_t unitAt = 0;
  while (unitAt < text.size() && (std::isdigit(static_cast<unsigned char>(text[unitAt])) || text[unitAt] == '.'))
    ++unitAt;
  const std::string_view number = text.substr(0, unitAt), unit = text.substr(unitAt);
  VirtualTime scale;
  if (unit == "ns") scale = 1;
  else if (unit == "us") scale = Microseconds;
  else if (unit == "ms") scale = Milliseconds;
  else if (unit == "s") scale = Seconds;
  else return false;
  const size_t point = number.find('.');
  const std::string whole(number.substr(0, point));
  const std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (fraction.find('.') != std::string_view::npos || whole.size() > 15) return false;
  const VirtualTime count = whole.empty() ? 0 : std::strtoull(whole.c_str(), nullptr, 10);
  if (count > LongestScript / scale) return false;
  length = count * scale;
  VirtualTime digitScale = scale;
  for (char digit : fraction) {
    digitScale /= 10;
    length += static_cast<VirtualTime>(digit - '0') * digitScale;
  }
  return true;
}

// A key by name ("Enter", "A", ",") or by scan code ("#4C", "#E04D").
bool ParseKey(std::string_view nameView, uint16_t& key, bool& shifted) {
  shifted = false;
  if (nameView.find('\0') != std::string_view::npos) return false;  // the lookups below end there
  const std::string name(nameView);
  if (name.size() >= 2 && name[0] == '#') {
    bool extended = name.size() == 5 && (name[1] == 'E' || name[1] == 'e') && name[2] == '0';
    std::string digits = extended ? name.substr(3) : name.substr(1);
    char* end = nullptr;
    long code = std::strtol(digits.c_str(), &end, 16);
    if (*end || digits.size() != 2 || code <= 0 || code > 0x7F) return false;
    key = static_cast<uint16_t>(code | (extended ? KeyExtended : 0));
    return true;
  }
  key = KeyByName(name.c_str());
  if (key) return true;
  if (name.size() == 1) return KeyForCharacter(name[0], key, shifted);
  return false;
}

bool ValidCaptureName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return name.find("..") == std::string_view::npos;
}

// The key events a press makes.
int EventsOfPress(bool shifted) { return shifted ? 4 : 2; }

// One line: a command, nothing (blank, a comment), or a fault with its reason. `first`: no
// command came before it.
LineKind ParseLine(std::string_view line, bool first, ScriptStep& step, std::string& reason) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] == '#') return LineKind::Blank;
  size_t verbEnd = start;
  while (verbEnd < line.size() && !IsBlank(line[verbEnd])) ++verbEnd;
  const std::string_view verb = line.substr(start, verbEnd - start);
  const std::string_view rest = verbEnd < line.size() ? line.substr(verbEnd + 1) : std::string_view();
  auto fail = [&](const std::string& why) {
    reason = why;
    return LineKind::Fault;
  };
  step = ScriptStep{};
  if (verb == "type") {
    // The text runs to the end of the line, or to a comment set off by " #".
    const size_t comment = rest.find(" #");
    std::string_view text = rest.substr(0, comment);
    if (comment != std::string_view::npos)
      while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    for (char c : text) {
      uint16_t key;
      bool shifted;
      if (!KeyForCharacter(c, key, shifted))
        return fail("no key types the character \"" + ShownValue(std::string(1, c)) + "\"");
    }
    if (text.empty()) return fail("type needs text");
    step.verb = ScriptVerb::Type;
    step.text = text;
    return LineKind::Command;
  }
  size_t wordAt = 0;
  const std::string_view argument = NextWord(rest, wordAt);
  const std::string_view extra = NextWord(rest, wordAt);
  if (!extra.empty() && extra[0] != '#') return fail("unexpected \"" + Shown(extra) + "\" after " + Shown(verb));
  static const char* const verbs[] = {"clock", "wait", "idle", "press", "down", "up", "snap", "text"};
  if (std::find(std::begin(verbs), std::end(verbs), verb) == std::end(verbs))
    return fail("unknown command \"" + Shown(verb) + "\"");
  const bool needsArgument = verb != "idle";
  if (needsArgument && argument.empty()) return fail(Shown(verb) + " needs an argument");
  if (!needsArgument && !argument.empty() && argument[0] != '#') return fail("idle takes no argument");
  if (verb == "clock") {
    if (!first) return fail("clock must be the first command");
    uint32_t hundredths;
    if (!ParseClock(std::string(argument), hundredths))
      return fail("bad time \"" + Shown(argument) + "\" (HH:MM:SS.hh)");
    step.verb = ScriptVerb::Clock;
    step.length = hundredths;
  } else if (verb == "wait") {
    if (!ParseLength(argument, step.length)) return fail("bad length \"" + Shown(argument) + "\" (like 250ms or 1.5s)");
    step.verb = ScriptVerb::Wait;
  } else if (verb == "idle") {
    step.verb = ScriptVerb::Idle;
  } else if (verb == "press" || verb == "down" || verb == "up") {
    if (!ParseKey(argument, step.key, step.shifted)) return fail("unknown key \"" + Shown(argument) + "\"");
    step.verb = verb == "press" ? ScriptVerb::Press : verb == "down" ? ScriptVerb::Down : ScriptVerb::Up;
  } else {
    if (!ValidCaptureName(argument)) return fail("bad capture name \"" + Shown(argument) + "\"");
    step.verb = verb == "snap" ? ScriptVerb::Snap : ScriptVerb::Text;
    step.text = argument;
  }
  return LineKind::Command;
}

// The time a command adds to the script's.
VirtualTime StepLength(const ScriptStep& step) {
  switch (step.verb) {
    case ScriptVerb::Wait: return step.length;
    case ScriptVerb::Press: return ScriptPressLength;
    case ScriptVerb::Type: return ScriptPressLength * step.text.size();
    default: return 0;
  }
}

// Reads every line of the script, with the rules between lines (a clock only first, a total
// time the clock can reach); each command goes to `take` when there is one.
template <typename Take>
bool ReadScriptLines(std::string_view source, std::string& error, Take take) {
  size_t at = 0;
  std::string_view line;
  int number = 0;
  bool first = true;
  VirtualTime total = 0;
  std::string reason;
  while (NextLine(source, at, line)) {
    ++number;
    ScriptStep step;
    LineKind kind = ParseLine(line, first, step, reason);
    if (kind == LineKind::Blank) continue;
    if (kind == LineKind::Command && StepLength(step) > LongestScript - total) {
      reason = "the script's waits and presses add up to more than 146 years";
      kind = LineKind::Fault;
    }
    if (kind == LineKind::Fault) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    total += StepLength(step);
    first = false;
    take(step, number);
  }
  return true;
}

// ---- The run ----------------------------------------------------------------------------------
//
// A script runs from its text: commands are read a line at a time as the run comes to them,
// and their key events and captures are queued a chunk at a time, so that a script's memory
// is its text and a chunk, however many events it makes. Each event still takes the place
// among the machine's events that it would have had had the script's part up to its next
// idle been queued at once (the places are kept when that part begins).

std::string Source;            // the script's text, checked
size_t NextLineAt = 0;         // where the next unread line starts
VirtualTime ScriptTime = 0;
std::string CaptureFolder;
bool WaitingForIdle = false;   // the part up to an idle is queued; the idle comes next
bool ScriptEnded = false;      // every command is queued
uint64_t NextPlace = 0;        // the place of the next event queued
VirtualTime LastQueuedTime = 0;

// The events of the press under way: up to four (Shift down, key down, key up, Shift up).
struct PressEvent {
  VirtualTime when;
  uint16_t key;
  bool down;
};
PressEvent PressSteps[4];
int PressEventCount = 0, PressEventAt = 0;
// The text of a type command under way, and the next of its characters.
std::string_view TypeText;
size_t TypeAt = 0;

// Captures queued and not yet taken; their names are views into Source.
struct PendingCapture {
  VirtualTime due;
  bool picture;  // snap, else text
  std::string_view name;
};
std::deque<PendingCapture> Captures;

// Events queued at a time, at most, before the next are: enough that no script of play ever
// meets the limit between two events of one moment.
constexpr size_t ChunkEvents = 4096;
bool RefillScheduled = false;

void TakeCapture(const PendingCapture& capture) {
  if (ScriptStopArrived && ScriptStopArrived()) return;  // the run is to end: no more captures
  const std::string path = CaptureFolder + "/" + std::string(capture.name);
  std::string file = path + ".png";
  const int underWay = NoteOutputUnderWay("PC_CAPTURE", capture.picture ? file : path + ".txt");
  const bool written = capture.picture ? SnapScreen(file) : CaptureText(path, file);
  if (!written) ReportOutputLost("PC_CAPTURE", file, errno);
  NoteOutputDone(underWay);
}

// Takes every capture due by now, in the order of the script. Script time never runs back,
// so the captures are queued in the order of their times.
void CaptureDue(VirtualTime due) {
  while (!Captures.empty() && Captures.front().due <= due) {
    const PendingCapture capture = Captures.front();
    Captures.pop_front();
    TakeCapture(capture);
  }
}

void QueueKey(VirtualTime when, uint16_t key, bool down) {
  LastQueuedTime = when;
  QueueKeyEventInPlace(NextPlace++, when, key, down);
}

void QueueCapture(bool picture, std::string_view name) {
  LastQueuedTime = ScriptTime;
  Captures.push_back({ScriptTime, picture, name});
  ScheduleHostEventInPlace(NextPlace++, ScriptTime, CaptureDue);
}

void StartPress(uint16_t key, bool shifted) {
  PressEventCount = PressEventAt = 0;
  auto add = [](VirtualTime when, uint16_t k, bool down) { PressSteps[PressEventCount++] = {when, k, down}; };
  if (shifted) add(ScriptTime, KeyLeftShift, true);
  add(ScriptTime, key, true);
  add(ScriptTime + ScriptPressLength, key, false);
  if (shifted) add(ScriptTime + ScriptPressLength, KeyLeftShift, false);
  ScriptTime += ScriptPressLength;
}

// The next command from NextLineAt, which moves past it; false at the end of the script.
bool ReadCommand(ScriptStep& step) {
  std::string_view line;
  std::string reason;
  while (NextLine(Source, NextLineAt, line))
    if (ParseLine(line, true, step, reason) == LineKind::Command) return true;
  return false;
}

// The press or type under way has events left.
bool PressUnderway() { return PressEventAt < PressEventCount || TypeAt < TypeText.size(); }

// Queues the next event of the script: false when the part up to the next idle (or the end)
// is all queued.
bool QueueNextEvent() {
  for (;;) {
    if (PressEventAt < PressEventCount) {
      const PressEvent& event = PressSteps[PressEventAt++];
      QueueKey(event.when, event.key, event.down);
      return true;
    }
    if (TypeAt < TypeText.size()) {
      uint16_t key;
      bool shifted;
      if (KeyForCharacter(TypeText[TypeAt++], key, shifted)) StartPress(key, shifted);
      continue;
    }
    ScriptStep step;
    if (!ReadCommand(step)) {
      ScriptEnded = true;
      return false;
    }
    switch (step.verb) {
      case ScriptVerb::Clock: break;
      case ScriptVerb::Wait: ScriptTime += step.length; break;
      case ScriptVerb::Idle: WaitingForIdle = true; return false;
      case ScriptVerb::Down: QueueKey(ScriptTime, step.key, true); return true;
      case ScriptVerb::Up: QueueKey(ScriptTime, step.key, false); return true;
      case ScriptVerb::Press: StartPress(step.key, step.shifted); break;
      case ScriptVerb::Type:
        TypeText = step.text;
        TypeAt = 0;
        break;
      case ScriptVerb::Snap: QueueCapture(true, step.text); return true;
      case ScriptVerb::Text: QueueCapture(false, step.text); return true;
    }
  }
}

// Between commands: takes the waits that follow, and the idle or the end when it comes before
// the next event, so that the part is known to be all queued as soon as it is.
void TakeWaitsAhead() {
  if (PressUnderway()) return;
  for (;;) {
    const size_t at = NextLineAt;
    ScriptStep step;
    if (!ReadCommand(step)) {
      ScriptEnded = true;
      return;
    }
    if (step.verb == ScriptVerb::Idle) {
      WaitingForIdle = true;
      return;
    }
    if (step.verb == ScriptVerb::Wait) ScriptTime += step.length;
    else if (step.verb != ScriptVerb::Clock) {
      NextLineAt = at;
      return;
    }
  }
}

bool PartQueued() { return WaitingForIdle || ScriptEnded; }

void RefillDue(VirtualTime);

// Queues the next chunk of events; when the part goes on after it, the next chunk follows at
// the time of the chunk's last event, in its place.
void QueueChunk() {
  for (size_t queued = 0; queued < ChunkEvents && !PartQueued(); ++queued)
    if (!QueueNextEvent()) break;
  TakeWaitsAhead();
  if (PartQueued() || RefillScheduled) return;
  RefillScheduled = true;
  ScheduleHostEventInPlace(NextPlace - 1, LastQueuedTime, RefillDue);
}

void RefillDue(VirtualTime) {
  RefillScheduled = false;
  if (!PartQueued()) QueueChunk();
}

// The number of events the part from NextLineAt up to the next idle makes.
uint64_t CountPartEvents() {
  size_t at = NextLineAt;
  std::string_view line;
  std::string reason;
  uint64_t count = 0;
  while (NextLine(Source, at, line)) {
    ScriptStep step;
    if (ParseLine(line, true, step, reason) != LineKind::Command) continue;
    switch (step.verb) {
      case ScriptVerb::Idle: return count;
      case ScriptVerb::Down:
      case ScriptVerb::Up:
      case ScriptVerb::Snap:
      case ScriptVerb::Text: ++count; break;
      case ScriptVerb::Press: count += EventsOfPress(step.shifted); break;
      case ScriptVerb::Type:
        for (char c : step.text) {
          uint16_t key;
          bool shifted;
          if (KeyForCharacter(c, key, shifted)) count += EventsOfPress(shifted);
        }
        break;
      default: break;
    }
  }
  return count;
}

// The part up to the next idle begins now.
void StartPart() {
  if (ScriptTime < MachineTime()) ScriptTime = MachineTime();
  NextPlace = ReserveEventPlaces(CountPartEvents());
  QueueChunk();
}
}  // namespace

bool ParseScript(const std::string& source, std::vector<ScriptCommand>& commands, std::string& error) {
  commands.clear();
  return ReadScriptLines(source, error, [&](const ScriptStep& step, int line) {
    ScriptCommand command{step.verb, line};
    command.length = step.length;
    command.key = step.key;
    command.shifted = step.shifted;
    command.text = std::string(step.text);
    commands.push_back(std::move(command));
  });
}

bool CheckScript(const std::string& source, std::string& error, int64_t& clockHundredths) {
  clockHundredths = -1;
  bool first = true;
  return ReadScriptLines(source, error, [&](const ScriptStep& step, int) {
    if (first && step.verb == ScriptVerb::Clock) clockHundredths = static_cast<int64_t>(step.length);
    first = false;
  });
}

void FinishCaptures() {
  while (!Captures.empty()) {
    if (ScriptStopArrived && ScriptStopArrived()) return;
    const PendingCapture capture = Captures.front();
    Captures.pop_front();
    TakeCapture(capture);
  }
  // The captures of the part under way that were not queued yet: their time came after the
  // program's end.
  if (PartQueued()) return;
  ScriptStep step;
  while (ReadCommand(step) && step.verb != ScriptVerb::Idle) {
    if (ScriptStopArrived && ScriptStopArrived()) return;
    if (step.verb == ScriptVerb::Snap || step.verb == ScriptVerb::Text)
      TakeCapture({ScriptTime, step.verb == ScriptVerb::Snap, step.text});
  }
}

void StartScript(std::string source, const std::string& captureFolder) {
  Source = std::move(source);
  NextLineAt = 0;
  ScriptTime = 0;
  CaptureFolder = captureFolder;
  Captures.clear();
  WaitingForIdle = ScriptEnded = RefillScheduled = false;
  PressEventCount = PressEventAt = 0;
  TypeText = {};
  TypeAt = 0;
  StartPart();
}

VirtualTime ContinueScript(VirtualTime now) {
  // No key is queued (the program waits for one, or a pause has taken them all at once): the
  // part's events come now, up to its next key.
  while (!PartQueued() && NextKeyEventTime() == NeverTime) QueueChunk();
  // An idle is taken at the script's time, not before: the waits and presses before it come
  // first. Until then input may come at the script's time.
  if (WaitingForIdle && now < ScriptTime) return ScriptTime;
  if (WaitingForIdle) {
    WaitingForIdle = false;
    ScriptTime = now;
    StartPart();
  }
  VirtualTime next = NextKeyEventTime();
  if (!Captures.empty() && Captures.front().due < next) next = Captures.front().due;
  if (next == NeverTime && WaitingForIdle) next = now;  // an idle right after an idle
  return next;
}
