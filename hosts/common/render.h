// A frame of the machine as 24-bit RGB, the one scan-out every host and capture uses: mode 13h
// through the frame's palette (320 x 200), text mode drawn with the frame's font in its cells
// (720 x 400 on a VGA, 640 x 350 on an EGA), the cursor shown when `cursorVisiblePhase` is
// true and blinking characters when `blinkVisiblePhase` is true.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/seam.h"

void FrameSize(const Frame& frame, int& width, int& height);
// The VGA blinks the cursor every 16 frames and blinking characters every 32 (half on, half
// off): whether each shows in this frame.
bool CursorVisiblePhase(const Frame& frame);
bool BlinkVisiblePhase(const Frame& frame);
// `rgb` holds width * height * 3 bytes of FrameSize.
void FrameToRgb(const Frame& frame, uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase);

// The same scan-out for the part [x0, x1) x [y0, y1) of the picture, each pixel as the value
// `colours` holds for its palette index (graphics) or its colour 0-15 (text): pixel (x, y) goes
// to out[(y - y0) * pitch + x - x0].
void FrameRectToPixels(const Frame& frame, const uint32_t colours[256], bool cursorVisiblePhase,
                       bool blinkVisiblePhase, int x0, int y0, int x1, int y1, uint32_t* out, size_t pitch);
