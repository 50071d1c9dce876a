// Mode 13h graphics: the video mode, the two drawing surfaces (display memory and the
// off-screen VirtualScreen), the clip window, clipped pixels, lines and frames, unclipped boxes,
// the copies from the VirtualScreen to the display in step with the retrace, and the unit's
// error report.
#pragma once
#include <cstdint>

// Both surfaces: 200 rows of 320 bytes, one palette index per pixel, pixel (x, y) at
// y * RowBytes + x.
constexpr uint16_t ScreenWidth = 320;
constexpr uint16_t ScreenHeight = 200;
constexpr uint16_t ScreenBytes = 64000;

extern uint8_t* DisplayMemory;  // A000:0000
extern uint8_t* VirtualScreen;  // nullptr until AllocVirtualScreen
extern uint8_t* DrawTarget;     // where every drawing operation writes
extern uint16_t RowBytes;       // 320
extern uint8_t SpriteError;     // 0 = none; see ReportSpriteError

// The clip window and the transparent colour. Nothing in the game changes them: the whole
// screen is the clip window and colour 0 is transparent.
extern uint16_t TransparentColour;
extern uint16_t ClipTop;
extern uint16_t ClipBottom;
extern uint16_t ClipLeft;
extern uint16_t ClipRight;

// The error codes of the unit.
constexpr uint8_t SpriteErrorNoMemory = 1;
constexpr uint8_t SpriteErrorNoPaletteFile = 2;
constexpr uint8_t SpriteErrorNoSpriteFile = 3;
constexpr uint8_t SpriteErrorNoVirtualScreen = 4;
constexpr uint8_t SpriteErrorOutOfBounds = 5;

// Start step: drawing goes to display memory, no VirtualScreen, no error pending.
// Does not change the video mode.
void InitGraphics();

void SetVideoMode(uint8_t mode);  // int 10h service 00h: GraphicsMode (13h) or TextMode (3)
bool HasVga();                    // int 10h 1A00h answers 1Ah

void AllocVirtualScreen();  // 64000 bytes of 0; error 1 when memory is short
void TargetVirtual();       // error 4 without a VirtualScreen
void TargetDisplay();
// Copies the VirtualScreen to the display: whole, or only its pixels other than
// TransparentColour. Error 4 without a VirtualScreen.
void ShowVirtualScreen(bool whole);
void ClearTarget();  // all 64000 bytes of DrawTarget := 0

// Boxes cover columns x1..x2-1 and rows y1..y2-1 and are not clipped to the clip window; the
// parts of a box outside the surface are left out, and an empty or reversed box is nothing.
// CopyBoxToDisplay waits for a vertical retrace, then copies the box from the VirtualScreen to
// the display (nothing at all without a VirtualScreen). FillBox waits for a blanking interval
// before each row.
void CopyBoxToDisplay(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// Clipped to the clip window.
void PutPixel(int16_t x, int16_t y, uint8_t colour);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// If SpriteError is not 0: text mode, the error's message, program end with exit code 1.
void ReportSpriteError();
// SpriteError := error, then ReportSpriteError.
[[noreturn]] void RaiseSpriteError(uint8_t error);

// The waits on input status register 1 (port 3DAh), with interrupts disabled while polling.
// Each ends at once when its interval is already in progress.
void WaitVerticalRetrace();
void WaitBlanking();

// Copies count bytes, lowest address first.
void MoveBytes(uint16_t count, const uint8_t* source, uint8_t* destination);
// Copies the bytes of source that differ from transparent, with interrupts disabled.
void CopyNonTransparent(uint16_t count, const uint8_t* source, uint8_t* destination,
                        uint16_t transparent);
