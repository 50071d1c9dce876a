#include "hosts/common/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "hosts/common/capture.h"
#include "hosts/common/key_names.h"
#include "machine/seam.h"
#include "machine/settings.h"

namespace {
std::vector<ScriptCommand> Commands;
size_t NextCommand = 0;
VirtualTime ScriptTime = 0;
std::string CaptureFolder;
bool WaitingForIdle = false;

struct PendingCapture {
  VirtualTime due;
  bool picture;  // snap, else text
  std::string name;
};
std::deque<PendingCapture> Captures;

// The longest a script may run: far beyond any run (about 146 years), and far enough from
// the end of the clock that the script's time never wraps round.
constexpr VirtualTime LongestScript = NeverTime / 4;

bool ParseLength(const std::string& text, VirtualTime& length) {
  size_t unitAt = 0;
  while (unitAt < text.size() && (std::isdigit(static_cast<unsigned char>(text[unitAt])) || text[unitAt] == '.'))
    ++unitAt;
  const std::string number = text.substr(0, unitAt), unit = text.substr(unitAt);
  VirtualTime scale;
  if (unit == "ns") scale = 1;
  else if (unit == "us") scale = Microseconds;
  else if (unit == "ms") scale = Milliseconds;
  else if (unit == "s") scale = Seconds;
  else return false;
  const size_t point = number.find('.');
  const std::string whole = number.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (fraction.find('.') != std::string::npos || whole.size() > 15) return false;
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
bool ParseKey(const std::string& name, uint16_t& key, bool& shifted) {
  shifted = false;
  if (name.find('\0') != std::string::npos) return false;  // the lookups below end there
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

void TakeCapture(const PendingCapture& capture) {
  const std::string path = CaptureFolder + "/" + capture.name;
  std::string file = path + ".png";
  const bool written = capture.picture ? SnapScreen(file) : CaptureText(path, file);
  if (!written) ReportOutputLost("PC_CAPTURE", file, errno);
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

void QueueCapture(bool picture, const std::string& name) {
  VirtualTime due = ScriptTime < MachineTime() ? MachineTime() : ScriptTime;
  Captures.push_back({due, picture, name});
  ScheduleHostEvent(due, CaptureDue);
}

void PressKey(uint16_t key, bool shifted) {
  if (shifted) QueueKeyEvent(ScriptTime, KeyLeftShift, true);
  QueueKeyEvent(ScriptTime, key, true);
  QueueKeyEvent(ScriptTime + ScriptPressLength, key, false);
  if (shifted) QueueKeyEvent(ScriptTime + ScriptPressLength, KeyLeftShift, false);
  ScriptTime += ScriptPressLength;
}

// Runs commands until an idle or the end.
void RunCommands() {
  while (NextCommand < Commands.size()) {
    const ScriptCommand& command = Commands[NextCommand++];
    if (ScriptTime < MachineTime()) ScriptTime = MachineTime();
    switch (command.verb) {
      case ScriptVerb::Clock: break;
      case ScriptVerb::Wait: ScriptTime += command.length; break;
      case ScriptVerb::Idle: WaitingForIdle = true; return;
      case ScriptVerb::Down: QueueKeyEvent(ScriptTime, command.key, true); break;
      case ScriptVerb::Up: QueueKeyEvent(ScriptTime, command.key, false); break;
      case ScriptVerb::Press: PressKey(command.key, command.shifted); break;
      case ScriptVerb::Type:
        for (char character : command.text) {
          uint16_t key;
          bool shifted;
          if (KeyForCharacter(character, key, shifted)) PressKey(key, shifted);
        }
        break;
      case ScriptVerb::Snap: QueueCapture(true, command.text); break;
      case ScriptVerb::Text: QueueCapture(false, command.text); break;
    }
  }
}

bool ValidCaptureName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return name.find("..") == std::string::npos;
}
}  // namespace

bool ParseScript(const std::string& source, std::vector<ScriptCommand>& commands, std::string& error) {
  commands.clear();
  std::istringstream lines(source);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(number) + ": " + reason;
    return false;
  };
  // The script's time at its end, which the machine's clock must be able to reach.
  VirtualTime total = 0;
  auto fits = [&](VirtualTime length) {
    if (length > LongestScript - total) return false;
    total += length;
    return true;
  };
  const std::string tooLong = "the script's waits and presses add up to more than 146 years";
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t verbEnd = line.find_first_of(" \t", start);
    const std::string verb = line.substr(start, verbEnd == std::string::npos ? std::string::npos : verbEnd - start);
    std::string rest = verbEnd == std::string::npos ? "" : line.substr(verbEnd + 1);
    ScriptCommand command{ScriptVerb::Idle, number};
    if (verb == "type") {
      // The text runs to the end of the line, or to a comment set off by " #".
      size_t comment = rest.find(" #");
      command.text = rest.substr(0, comment);
      while (!command.text.empty() && (command.text.back() == ' ' || command.text.back() == '\t') &&
             comment != std::string::npos)
        command.text.pop_back();
      for (char c : command.text) {
        uint16_t key;
        bool shifted;
        if (!KeyForCharacter(c, key, shifted))
          return fail("no key types the character \"" + ShownValue(std::string(1, c)) + "\"");
      }
      if (command.text.empty()) return fail("type needs text");
      if (!fits(ScriptPressLength * command.text.size())) return fail(tooLong);
      command.verb = ScriptVerb::Type;
      commands.push_back(command);
      continue;
    }
    std::istringstream words(rest);
    std::string argument, extra;
    words >> argument;
    if (words >> extra && extra[0] != '#') return fail("unexpected \"" + ShownValue(extra) + "\" after " + ShownValue(verb));
    static const char* const verbs[] = {"clock", "wait", "idle", "press", "down", "up", "snap", "text"};
    if (std::find(std::begin(verbs), std::end(verbs), verb) == std::end(verbs))
      return fail("unknown command \"" + ShownValue(verb) + "\"");
    const bool needsArgument = verb != "idle";
    if (needsArgument && argument.empty()) return fail(ShownValue(verb) + " needs an argument");
    if (!needsArgument && !argument.empty() && argument[0] != '#') return fail("idle takes no argument");
    if (verb == "clock") {
      if (!commands.empty()) return fail("clock must be the first command");
      uint32_t hundredths;
      if (!ParseClock(argument, hundredths)) return fail("bad time \"" + ShownValue(argument) + "\" (HH:MM:SS.hh)");
      command.verb = ScriptVerb::Clock;
      command.length = hundredths;
    } else if (verb == "wait") {
      if (!ParseLength(argument, command.length)) return fail("bad length \"" + ShownValue(argument) + "\" (like 250ms or 1.5s)");
      if (!fits(command.length)) return fail(tooLong);
      command.verb = ScriptVerb::Wait;
    } else if (verb == "idle") {
      command.verb = ScriptVerb::Idle;
    } else if (verb == "press" || verb == "down" || verb == "up") {
      if (!ParseKey(argument, command.key, command.shifted)) return fail("unknown key \"" + ShownValue(argument) + "\"");
      if (verb == "press" && !fits(ScriptPressLength)) return fail(tooLong);
      command.verb = verb == "press" ? ScriptVerb::Press : verb == "down" ? ScriptVerb::Down : ScriptVerb::Up;
    } else if (verb == "snap" || verb == "text") {
      if (!ValidCaptureName(argument)) return fail("bad capture name \"" + ShownValue(argument) + "\"");
      command.verb = verb == "snap" ? ScriptVerb::Snap : ScriptVerb::Text;
      command.text = argument;
    } else {
      return fail("unknown command \"" + ShownValue(verb) + "\"");
    }
    commands.push_back(command);
  }
  return true;
}

void FinishCaptures() {
  while (!Captures.empty()) {
    const PendingCapture capture = Captures.front();
    Captures.pop_front();
    TakeCapture(capture);
  }
}

void StartScript(const std::vector<ScriptCommand>& commands, const std::string& captureFolder) {
  Commands = commands;
  NextCommand = 0;
  ScriptTime = 0;
  CaptureFolder = captureFolder;
  Captures.clear();
  WaitingForIdle = false;
  RunCommands();
}

VirtualTime ContinueScript(VirtualTime now) {
  // An idle is taken at the script's time, not before: the waits and presses before it come
  // first. Until then input may come at the script's time.
  if (WaitingForIdle && now < ScriptTime) return ScriptTime;
  if (WaitingForIdle) {
    WaitingForIdle = false;
    ScriptTime = now;
    RunCommands();
  }
  VirtualTime next = NextKeyEventTime();
  if (!Captures.empty() && Captures.front().due < next) next = Captures.front().due;
  if (next == NeverTime && WaitingForIdle) next = now;  // an idle right after an idle
  return next;
}
