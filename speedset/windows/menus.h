// Screen lines, menus and the yes/no box, built on the window library: a patterned screen
// background, the title line on row 1 and the message line on row 25, a small vertical menu in
// a framed window, and a Yes/No question asked with it.
#pragma once
#include <cstdint>
#include <string>

constexpr int MenuItemLimit = 20;
constexpr size_t MenuTextLength = 30;  // longest item or title text

struct MenuRecord {
  uint8_t x = 1;       // left edge of the menu window
  uint8_t y = 1;       // top edge of the menu window
  uint8_t width = 0;   // the window spans columns x to x + width
  uint8_t height = 0;  // set by RunMenu to count + 1: rows y to y + height
  uint8_t count = 0;   // 1 to 20 items
  std::string items[MenuItemLimit];  // item 1 first, at most 30 characters each
  uint8_t selected = 1;              // the highlighted item; on return the one chosen last
  std::string title;                 // at most 30 characters
};

void FillScreen(const std::string& pattern);
void TopLine(const std::string& message);
void BottomLine(const std::string& message);

// True when the user pressed Enter, false for Escape. With `close` false the menu window stays
// open, the console window inside it.
bool RunMenu(MenuRecord& menu, bool close);
// Draws every item of the menu that runs now, `selected` highlighted.
void DrawMenuItems(uint8_t selected);

// defaultAnswer: 1 Yes, 2 No. Asks until the user confirms an answer with Enter.
bool YesNoBox(uint8_t x, uint8_t y, uint8_t defaultAnswer, const std::string& question);
