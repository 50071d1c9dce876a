// The text console: a current window on the 80 x 25 text screen with a cursor and colours,
// writing with wrap and scroll, clearing, key reading, the speaker, and Delay. Coordinates are
// 1-based, relative to the window, as in a Crt unit. In mode 13h, writing draws the 8 x 8 BIOS
// font at the cursor as the BIOS teletype does.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t TextAttr;  // colour of new text: background << 4 | foreground
void TextColor(uint8_t colour);
void TextBackground(uint8_t colour);

void Window(int left, int top, int right, int bottom);  // screen columns 1-80, rows 1-25
void WindowBounds(int& left, int& top, int& right, int& bottom);
void ClrScr();
void ClrEol();
void GotoXY(int column, int row);
int WhereX();
int WhereY();

// Writes to the console only (windows and screens of a text program).
void ConsoleWrite(const std::string& text);
void ConsoleWriteLn(const std::string& text = "");

// Standard output: the console and the host process's standard output.
void WriteText(const std::string& text);
void WriteLine(const std::string& text = "");

// Keys. ReadKey waits; an extended key gives 0, then its scan code on the next call.
bool KeyPressed();
char ReadKey();
// Drops every key typed ahead that ReadKey would give: the characters in the BIOS buffer and
// the second half of an extended key. Finding none costs no time: the buffer's head and tail
// are compared in the BIOS data area, as DOS programs looked.
void DiscardTypedKeys();

void Sound(uint16_t hertz);
void NoSound();
void Delay(uint16_t milliseconds);

// Call after a video mode change so the console follows it (window reset to the screen).
void ResetConsole();
