// The terminal host: shows the PC's 80 x 25 text screen in the terminal with ANSI colours and
// code page 437 as UTF-8, and feeds it the keys typed there. The terminal is put in raw mode on
// the alternate screen and given back as it was at every end of the program.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/common/cp437.h"
#include "hosts/common/key_names.h"
#include "hosts/hosts.h"
#include "machine/seam.h"

namespace {

constexpr int ScreenWidth = 80;
constexpr int ScreenHeight = 25;
constexpr int ScreenCells = ScreenWidth * ScreenHeight;
// A terminal smaller than the screen (also one of 24 lines, the common default, which would
// lose the programs' title line) shows a line asking for the room instead, until it grows.
constexpr VirtualTime KeyHoldTime = 50 * Milliseconds;
constexpr VirtualTime KeySpacing = 60 * Milliseconds;
constexpr VirtualTime PollInterval = 5 * Milliseconds;
// How long a lone Escape byte waits for the rest of a key sequence.
constexpr int EscapeWaitMilliseconds = 25;
constexpr int BreakExitCode = 130;
constexpr uint16_t BlankCell = 0x0720;  // a space, light grey on black (graphics modes)

// PC colour numbers to the ANSI colour numbers of the 16-colour palette.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct TerminalState {
  bool active = false;          // raw mode and alternate screen in force
  termios saved{};
  bool trueColour = false;
  bool screenKnown = false;     // `shown` holds what the terminal shows
  uint16_t shown[ScreenCells] = {};
  int outputAttribute = -1;     // the attribute the terminal writes with, -1 unknown
  bool cursorVisible = false;
  int cursorRow = -1, cursorColumn = -1;
  std::string input;            // bytes read and not yet turned into keys
  std::string standardOutput;   // the program's standard output, printed at the end
  VirtualTime nextKeyTime = 0;  // keys queue one after another, never overlapping
  VirtualTime lastPoll = 0;
  bool breakRequested = false;
};

TerminalState Terminal;
volatile sig_atomic_t SignalsArrived = 0;
volatile sig_atomic_t SizeChanged = 0;

const char LeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void WriteAll(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void WriteAll(const std::string& text) { WriteAll(text.data(), text.size()); }

void RestoreTerminal() {
  if (!Terminal.active) return;
  Terminal.active = false;
  WriteAll(LeaveScreen, sizeof LeaveScreen - 1);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &Terminal.saved);
}

// Signals ask the program to stop through its exit chain; a program that does not stop after
// repeated signals is ended at once, the terminal given back first.
void OnStopSignal(int) {
  SignalsArrived = SignalsArrived + 1;
  if (SignalsArrived >= 3) {
    if (Terminal.active) {
      (void)!write(STDOUT_FILENO, LeaveScreen, sizeof LeaveScreen - 1);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &Terminal.saved);
    }
    _exit(BreakExitCode);
  }
}

void OnSizeChange(int) { SizeChanged = 1; }

void InstallSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocking poll() wakes up
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  action.sa_handler = OnSizeChange;
  sigaction(SIGWINCH, &action, nullptr);
}

void AskForBreak() {
  if (Terminal.breakRequested) return;
  Terminal.breakRequested = true;
  RequestBreak(BreakExitCode);
}

// Drawing

void AppendColour(std::string& out, const Frame& frame, int index, bool background) {
  if (Terminal.trueColour) {
    const uint8_t* rgb = frame.palette[index];
    out += background ? ";48;2;" : ";38;2;";
    out += std::to_string(rgb[0]) + ';' + std::to_string(rgb[1]) + ';' + std::to_string(rgb[2]);
  } else if (background) {
    out += ';' + std::to_string(40 + AnsiColour[index & 7]);
  } else {
    out += ';' + std::to_string((index & 8 ? 90 : 30) + AnsiColour[index & 7]);
  }
}

void AppendAttribute(std::string& out, const Frame& frame, uint8_t attribute) {
  out += "\x1b[0";
  AppendColour(out, frame, attribute & 0x0F, false);
  AppendColour(out, frame, (attribute >> 4) & 0x07, true);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// The terminal's size in characters; false when it cannot be told (then it is taken as large
// enough).
bool TerminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void DiscardTypedBytes();

// While the terminal is too small for the screen, shows one line that says so and holds the
// PC (its clock stands still) until the terminal is made larger, or the program is asked to
// stop. Returns false when it stops without room.
bool WaitForRoom() {
  bool asked = false;
  for (;;) {
    int columns = ScreenWidth, rows = ScreenHeight;
    TerminalSize(columns, rows);
    if (columns >= ScreenWidth && rows >= ScreenHeight) {
      if (asked) WriteAll("\x1b[0m\x1b[2J");
      return true;
    }
    if (Terminal.breakRequested) return false;
    if (!asked || SizeChanged) {
      SizeChanged = 0;
      WriteAll("\x1b[0m\x1b[2J\x1b[H\x1b[?25l");
      WriteAll("Make the terminal at least " + std::to_string(ScreenWidth) + " x " +
               std::to_string(ScreenHeight) + " (now " + std::to_string(columns) + " x " +
               std::to_string(rows) + "); Ctrl+C ends.");
      Terminal.cursorVisible = false;
      asked = true;
    }
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    if (poll(&watched, 1, -1) > 0) DiscardTypedBytes();
    if (SignalsArrived > 0) AskForBreak();
  }
}

// Writes the cells that changed since the last drawing, then places the cursor.
void DrawScreen(const Frame& frame) {
  if (!Terminal.active) return;
  std::string out;
  if (SizeChanged) {
    SizeChanged = 0;
    Terminal.screenKnown = false;
    if (!WaitForRoom()) return;
  }
  if (!Terminal.screenKnown) {
    out += "\x1b[0m\x1b[2J";
    Terminal.outputAttribute = -1;
  }
  const bool textMode = frame.mode == FrameMode::Text;
  int row = -1, column = -1;  // where the terminal's own cursor is after the last character
  for (int cell = 0; cell < ScreenCells; ++cell) {
    const uint16_t word = textMode ? static_cast<uint16_t>(frame.cells[cell].attribute << 8 | frame.cells[cell].character)
                                   : BlankCell;
    if (Terminal.screenKnown && Terminal.shown[cell] == word) continue;
    Terminal.shown[cell] = word;
    const int cellRow = cell / ScreenWidth, cellColumn = cell % ScreenWidth;
    if (cellRow != row || cellColumn != column) AppendMove(out, cellRow, cellColumn);
    const uint8_t attribute = static_cast<uint8_t>(word >> 8);
    if (attribute != Terminal.outputAttribute) {
      AppendAttribute(out, frame, attribute);
      Terminal.outputAttribute = attribute;
    }
    out += Cp437ToUtf8(static_cast<uint8_t>(word));
    row = cellRow;
    column = cellColumn + 1;
    if (column == ScreenWidth) row = -1;  // the terminal may or may not have wrapped
  }
  const bool screenChanged = !out.empty() || !Terminal.screenKnown;
  Terminal.screenKnown = true;

  const TextCursor& cursor = frame.cursor;
  const bool visible = textMode && cursor.enabled;
  if (visible != Terminal.cursorVisible) out += visible ? "\x1b[?25h" : "\x1b[?25l";
  if (visible && (screenChanged || visible != Terminal.cursorVisible ||
                  cursor.row != Terminal.cursorRow || cursor.column != Terminal.cursorColumn)) {
    AppendMove(out, cursor.row, cursor.column);
  }
  Terminal.cursorVisible = visible;
  Terminal.cursorRow = cursor.row;
  Terminal.cursorColumn = cursor.column;
  if (!out.empty()) WriteAll(out);
}

// The picture as it is now, for drawings between frames.
void DrawCurrentScreen() {
  static Frame current;
  ScanOutFrame(current);
  DrawScreen(current);
}

// Keys

struct TypedKey {
  uint16_t key = 0;
  uint16_t modifier = 0;  // a shift key held around it, or 0
};

// The key of a CSI or SS3 sequence's final byte and first parameter; 0 if not a key.
uint16_t SequenceKey(char final, int parameter) {
  switch (final) {
    case 'A': return KeyByName("Up");
    case 'B': return KeyByName("Down");
    case 'C': return KeyByName("Right");
    case 'D': return KeyByName("Left");
    case 'H': return KeyByName("Home");
    case 'F': return KeyByName("End");
    case 'P': return KeyByName("F1");
    case 'Q': return KeyByName("F2");
    case 'R': return KeyByName("F3");
    case 'S': return KeyByName("F4");
    case '~': break;
    default: return 0;
  }
  switch (parameter) {
    case 1: case 7: return KeyByName("Home");
    case 2: return KeyByName("Insert");
    case 3: return KeyByName("Delete");
    case 4: case 8: return KeyByName("End");
    case 5: return KeyByName("PgUp");
    case 6: return KeyByName("PgDn");
    case 11: case 12: case 13: case 14: case 15:
      return KeyByName(("F" + std::to_string(parameter - 10)).c_str());
    case 17: case 18: case 19: case 20: case 21:
      return KeyByName(("F" + std::to_string(parameter - 11)).c_str());
    case 23: return KeyByName("F11");
    case 24: return KeyByName("F12");
    default: return 0;
  }
}

TypedKey CharacterKey(char c) {
  TypedKey typed;
  bool shifted = false;
  if (KeyForCharacter(c, typed.key, shifted) && shifted) typed.modifier = KeyLeftShift;
  return typed;
}

// Turns the bytes at the start of `input` into one key. Returns the bytes used, 0 when the
// bytes so far are the start of a longer sequence.
size_t ParseKey(const std::string& input, TypedKey& typed, bool& breakKey) {
  const unsigned char first = static_cast<unsigned char>(input[0]);
  typed = {};
  breakKey = false;
  if (first == 0x1B) {
    if (input.size() == 1) return 0;
    const char second = input[1];
    if (second == '[' || second == 'O') {
      size_t at = 2;
      int parameter = 0;
      bool firstParameter = true;
      while (at < input.size()) {
        const char c = input[at];
        if (c >= '0' && c <= '9') {
          if (firstParameter) parameter = parameter * 10 + (c - '0');
        } else if (c == ';') {
          firstParameter = false;
        } else if (c >= 0x40 && c <= 0x7E) {
          typed.key = SequenceKey(c, parameter);
          return at + 1;
        } else if (c < 0x20 || c > 0x3F) {
          return at;  // not a sequence after all: drop what came so far
        }
        ++at;
      }
      return 0;
    }
    if (second == 0x1B) {
      typed.key = KeyByName("Escape");
      return 1;
    }
    typed = CharacterKey(second);  // Alt with a key
    if (typed.key != 0 && typed.modifier == 0) typed.modifier = KeyAlt;
    return 2;
  }
  switch (first) {
    case 0x03: breakKey = true; return 1;
    case '\r': case '\n': typed.key = KeyByName("Enter"); return 1;
    case '\t': typed.key = KeyByName("Tab"); return 1;
    case 0x08: case 0x7F: typed.key = KeyByName("Backspace"); return 1;
    default: break;
  }
  if (first >= 1 && first <= 26) {
    typed = CharacterKey(static_cast<char>('a' + first - 1));
    typed.modifier = KeyControl;
    return 1;
  }
  if (first >= 0x20 && first < 0x7F) {
    typed = CharacterKey(static_cast<char>(first));
    return 1;
  }
  if (first >= 0xC0) {  // a UTF-8 character no PC key types: skip all of it
    size_t at = 1;
    while (at < input.size() && (static_cast<unsigned char>(input[at]) & 0xC0) == 0x80) ++at;
    return at;
  }
  return 1;
}

// Presses and releases the key; returns the time of the press.
VirtualTime QueueTypedKey(VirtualTime now, const TypedKey& typed) {
  const VirtualTime press = now > Terminal.nextKeyTime ? now : Terminal.nextKeyTime;
  VirtualTime keyTime = press;
  if (typed.modifier != 0) {
    QueueKeyEvent(press, typed.modifier, true);
    keyTime += Milliseconds;
  }
  QueueKeyEvent(keyTime, typed.key, true);
  QueueKeyEvent(keyTime + KeyHoldTime, typed.key, false);
  if (typed.modifier != 0) QueueKeyEvent(keyTime + KeyHoldTime + Milliseconds, typed.modifier, false);
  Terminal.nextKeyTime = press + KeySpacing;
  return press;
}

bool WaitForBytes(int milliseconds) {
  pollfd watched{STDIN_FILENO, POLLIN, 0};
  return poll(&watched, 1, milliseconds) > 0 && (watched.revents & POLLIN) != 0;
}

void ReadAvailableBytes() {
  char bytes[256];
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) return;
    Terminal.input.append(bytes, static_cast<size_t>(count));
    if (static_cast<size_t>(count) < sizeof bytes) return;
  }
}

// What is typed while the screen cannot be shown goes nowhere, except Ctrl+C.
void DiscardTypedBytes() {
  ReadAvailableBytes();
  if (Terminal.input.find('\x03') != std::string::npos) AskForBreak();
  Terminal.input.clear();
}

// Turns what was typed into key events. Returns the time of the first key queued, or
// NeverTime when none was.
VirtualTime TakeInput(VirtualTime now) {
  ReadAvailableBytes();
  VirtualTime first = NeverTime;
  while (!Terminal.input.empty()) {
    TypedKey typed;
    bool breakKey = false;
    size_t used = ParseKey(Terminal.input, typed, breakKey);
    if (used == 0) {
      // The start of a sequence: give its rest a moment to come, else it is the key alone.
      if (WaitForBytes(EscapeWaitMilliseconds)) {
        ReadAvailableBytes();
        continue;
      }
      typed = {KeyByName("Escape"), 0};
      used = 1;
    }
    Terminal.input.erase(0, used);
    if (breakKey) {
      AskForBreak();
      continue;
    }
    if (typed.key == 0) continue;
    const VirtualTime queued = QueueTypedKey(now, typed);
    if (first == NeverTime) first = queued;
  }
  return first;
}

void CheckSignals() {
  if (SignalsArrived > 0) AskForBreak();
  if (SizeChanged) DrawCurrentScreen();
}

// The host's entries

void ShowFrame(const Frame& frame) { DrawScreen(frame); }

void Poll(VirtualTime now) {
  CheckSignals();
  if (now < Terminal.lastPoll + PollInterval && now >= Terminal.lastPoll) return;
  Terminal.lastPoll = now;
  TakeInput(now);
}

VirtualTime WaitForInput(VirtualTime now) {
  DrawCurrentScreen();
  for (;;) {
    CheckSignals();
    if (Terminal.breakRequested) return now;
    const VirtualTime queued = TakeInput(now);
    if (queued != NeverTime) return queued;
    if (Terminal.breakRequested) return now;
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&watched, 1, -1);
    if (ready < 0 && errno != EINTR) return NeverTime;
    if (ready > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        (watched.revents & POLLIN) == 0) {
      return NeverTime;  // the terminal has gone
    }
  }
}

void StandardOutput(const char* text, size_t length) {
  Terminal.standardOutput.append(text, length);
}

void Stop(int) {
  RestoreTerminal();
  WriteAll(Terminal.standardOutput);
  Terminal.standardOutput.clear();
}

bool TerminalSupportsTrueColour() {
  const char* colourTerm = std::getenv("COLORTERM");
  return colourTerm != nullptr &&
         (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
}

}  // namespace

bool OpenTerminalHost(HostInterface& host) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (tcgetattr(STDIN_FILENO, &Terminal.saved) != 0) return false;
  termios raw = Terminal.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads return at once with what is there
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  Terminal.active = true;
  Terminal.trueColour = TerminalSupportsTrueColour();
  Terminal.screenKnown = false;
  SizeChanged = 1;  // the first drawing looks at the terminal's size
  std::atexit(RestoreTerminal);
  InstallSignals();
  WriteAll("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");

  host.name = "terminal";
  host.realtime = true;
  host.ShowFrame = ShowFrame;
  host.Poll = Poll;
  host.WaitForInput = WaitForInput;
  host.StandardOutput = StandardOutput;
  host.Stop = Stop;
  host.audioRate = 0;
  host.AudioSamples = nullptr;
  return true;
}
