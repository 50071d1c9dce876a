/*
 * Draws messages on whole screen rows outside the current window, and runs keyboard menus inside
 * windows of their own. RunMenu opens the window, publishes its record through RunningMenu and
 * redraws through DrawMenuItems after each extended key until Enter or Escape. YesNoBox is a
 * two-item menu run this way.
 */
#include "speedset/windows/menus.h"

#include "runtime/console.h"
#include "speedset/windows/windows.h"

namespace {

constexpr int ScreenLineLength = 79;  // column 80 is only cleared: row 25 must not scroll
constexpr char KeyCodeEnter = 13;
constexpr char KeyCodeEscape = 27;
constexpr char ScanUp = 0x48;
constexpr char ScanDown = 0x50;
constexpr char Bullet = '\xFE';

// Points at the caller's record and is null while no menu runs. RunMenu puts the outer value back,
// so a menu may run inside another.
MenuRecord* RunningMenu = nullptr;

void WriteScreenLine(int row, const std::string& message) {
  const uint8_t savedAttribute = TextAttr;
  const int savedX = WhereX();
  const int savedY = WhereY();
  int left, top, right, bottom;
  WindowBounds(left, top, right, bottom);

  Window(1, 1, 80, 25);
  const size_t length = message.size() < ScreenLineLength ? message.size() : ScreenLineLength;
  GotoXY(1, row);
  TextColor(StatusText);
  TextBackground(StatusBack);
  for (size_t i = 0; i < length; ++i) ConsoleWrite(std::string(1, message[i]));
  ClrEol();

  // The window goes back before the cursor, because the saved position is relative to that window.
  Window(left, top, right, bottom);
  GotoXY(savedX, savedY);
  TextAttr = savedAttribute;
}

std::string FillWithSpaces(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) text.resize(width, ' ');
  return text;
}

}  // namespace

void FillScreen(const std::string& pattern) {
  ClrScr();
  if (pattern.empty()) return;
  // At most 1999 of the screen's 2000 cells are filled, since writing the last one would scroll. A
  // three-character pattern repeats 666 times and fills 1998.
  const size_t times = 1999 / pattern.size();
  std::string filled;
  filled.reserve(times * pattern.size());
  for (size_t i = 0; i < times; ++i) filled += pattern;
  ConsoleWrite(filled);
}

void TopLine(const std::string& message) { WriteScreenLine(1, message); }

void BottomLine(const std::string& message) { WriteScreenLine(25, message); }

bool RunMenu(MenuRecord& menu, bool close) {
  HideCursor();
  menu.height = static_cast<uint8_t>(menu.count + 1);
  OpenWindow(menu.x, menu.y, static_cast<uint8_t>(menu.x + menu.width),
             static_cast<uint8_t>(menu.y + menu.height), 1, MakeColour(NormalText, NormalBack),
             menu.title);
  MenuRecord* const outerMenu = RunningMenu;
  RunningMenu = &menu;
  DrawMenuItems(menu.selected);
  char code;
  do {
    code = ReadKey();
    // An extended key arrives as 0 followed by its scan code, which takes a second read.
    if (code == 0) {
      const char scan = ReadKey();
      int selected = menu.selected;
      if (scan == ScanUp) --selected;
      if (scan == ScanDown) ++selected;
      if (selected < 1) selected = menu.count;
      if (selected > menu.count) selected = 1;
      menu.selected = static_cast<uint8_t>(selected);
      DrawMenuItems(menu.selected);
    }
  } while (code != KeyCodeEnter && code != KeyCodeEscape);
  RunningMenu = outerMenu;
  const bool chosen = code == KeyCodeEnter;
  if (close) CloseWindow();
  ShowCursor();
  return chosen;
}

void DrawMenuItems(uint8_t selected) {
  if (RunningMenu == nullptr) return;
  const MenuRecord& menu = *RunningMenu;
  for (int item = 1; item <= menu.count; ++item) {
    GotoXY(2, item);
    std::string text;
    if (item == selected) {
      HighlightColours();
      // Both branches give width - 3 characters, so a redraw covers the old text exactly. With
      // width 26 that is 23, in columns 2 to 24 of the 25 inside.
      text = FillWithSpaces(std::string(1, Bullet) + " " + menu.items[item - 1], menu.width - 4) +
             Bullet;
    } else {
      NormalColours();
      text = FillWithSpaces("  " + menu.items[item - 1], menu.width - 3);
    }
    ConsoleWrite(text);
  }
}

bool YesNoBox(uint8_t x, uint8_t y, uint8_t defaultAnswer, const std::string& question) {
  MenuRecord menu;
  menu.x = x;
  menu.y = y;
  // Leaves room for the question, its two spaces and the title brackets. 19 characters give 25,
  // rounded up to 26.
  int width = static_cast<int>(question.size()) + 6;
  if (width % 2 != 0) ++width;
  menu.width = static_cast<uint8_t>(width);
  menu.count = 2;
  menu.items[0] = "Yes";
  menu.items[1] = "No";
  menu.title = (" " + question + " ").substr(0, MenuTextLength);
  menu.selected = defaultAnswer;
  // Escape only reopens the box, with the highlight where the user left it.
  while (!RunMenu(menu, true)) {
  }
  return menu.selected == 1;
}
