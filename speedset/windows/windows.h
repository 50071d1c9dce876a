// The text window library: framed windows on the 80 x 25 text screen that save the cells they
// cover and put them back when they close, so they stack. Frames, titles and clearing go
// through the text console; the screen save copies cells straight out of text memory.
#pragma once
#include <cstdint>
#include <string>

// Colour of a window: background colour in the high byte, text colour in the low byte.
using ColourWord = uint16_t;

struct FrameStyle {
  // Top-left, top-right, bottom-left, bottom-right, horizontal, vertical, left and right
  // title bracket (code page 437).
  char characters[8];
};

struct WindowEntry {
  uint8_t x1, y1, x2, y2;  // outer rectangle, frame included, 1-based screen cells
  uint8_t* buffer;         // the saved cells under it (entry 0: none)
};

struct WindowBox {
  uint8_t x1, y1, x2, y2;
};

constexpr int FrameStyleCount = 4;
constexpr int WindowStackSize = 1000;
// The longest growth of an exploding window on an 80 x 25 screen, plus room to spare.
constexpr int ExplodeStepLimit = 48;

constexpr uint16_t ColourTextSegment = 0xB800;
constexpr uint16_t MonochromeTextSegment = 0xB000;

constexpr uint8_t NormalText = 15;
constexpr uint8_t NormalBack = 1;
constexpr uint8_t HighlightText = 15;
constexpr uint8_t HighlightBack = 13;
constexpr uint8_t StatusText = 15;
constexpr uint8_t StatusBack = 1;

extern uint16_t ScreenColumns;
extern uint16_t VideoSegment;
extern uint8_t WindowSoundOn;
// Set at start-up on a colour adapter that shows snow when text memory is touched during
// display: the screen save then moves one cell per horizontal retrace.
extern bool CheckSnow;
extern FrameStyle FrameStyles[FrameStyleCount + 1];   // indexed 1 to 4
extern WindowEntry WindowStack[WindowStackSize + 1];  // entry 0: the console window before
extern int16_t WindowCount;

void InitWindows();
void CheckTextMode();
[[noreturn]] void WindowError(const std::string& message);
void SetFrameStyle(uint8_t style, const char characters[8]);

constexpr ColourWord MakeColour(uint8_t text, uint8_t back) {
  return static_cast<ColourWord>(back * 256 + text);
}
void NormalColours();
void HighlightColours();
void HideCursor();
void ShowCursor();
void WindowSound(bool rising);

uint16_t RegionSize(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// direction 0: screen to buffer; 1: buffer to screen.
void MoveRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                uint8_t* buffer);
void SaveRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void RestoreRegion();

void DrawWindowFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                     ColourWord colour, const std::string& title);
void OpenWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                ColourWord colour, const std::string& title);
// The untitled boxes an exploding window draws on its way out of its centre, in order; the
// titled frame of the whole window follows them. Returns how many.
int ExplodeGrowth(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                  WindowBox steps[ExplodeStepLimit]);
void ExplodeWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                   ColourWord colour, const std::string& title);
void CloseWindow();
