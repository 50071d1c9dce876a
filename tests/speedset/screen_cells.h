// Reading the virtual PC's text screen in the speedset tests.
#pragma once
#include <cstdint>
#include <string>

#include "machine/memory.h"
#include "runtime/console.h"

// The character and attribute of screen cell (column, row), 1-based.
inline uint8_t CellCharacter(int column, int row) {
  return Memory[LinearAddress({TextSegment, 0}) + ((row - 1) * 80 + (column - 1)) * 2];
}
inline uint8_t CellAttribute(int column, int row) {
  return Memory[LinearAddress({TextSegment, 0}) + ((row - 1) * 80 + (column - 1)) * 2 + 1];
}
// The characters of row `row` from column `first` to `last`.
inline std::string ScreenText(int first, int last, int row) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(CellCharacter(column, row));
  }
  return text;
}
// Fills the whole screen with a pattern that differs from cell to cell.
inline void FillScreenWithPattern() {
  for (int cell = 0; cell < 2000; ++cell) {
    Memory[LinearAddress({TextSegment, 0}) + cell * 2] = static_cast<uint8_t>('A' + cell % 26);
    Memory[LinearAddress({TextSegment, 0}) + cell * 2 + 1] = static_cast<uint8_t>(cell % 251);
  }
}

// The console's current window, 1-based corners.
struct ConsoleWindowBox {
  int left, top, right, bottom;
  friend bool operator==(const ConsoleWindowBox&, const ConsoleWindowBox&) = default;
};
inline ConsoleWindowBox CurrentConsoleWindow() {
  ConsoleWindowBox box{};
  WindowBounds(box.left, box.top, box.right, box.bottom);
  return box;
}
