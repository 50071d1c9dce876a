// A frame of the machine as 24-bit RGB, the one scan-out every host and capture uses: mode 13h
// through the frame's palette (320 x 200), text mode drawn with the frame's font in its cells
// (720 x 400 on a VGA, 640 x 350 on an EGA), the cursor shown when `cursorVisiblePhase` is
// true and blinking characters when `blinkVisiblePhase` is true.
#pragma once
#include <cstdint>

#include "machine/seam.h"

void FrameSize(const Frame& frame, int& width, int& height);
// `rgb` holds width * height * 3 bytes of FrameSize.
void FrameToRgb(const Frame& frame, uint8_t* rgb, bool cursorVisiblePhase, bool blinkVisiblePhase);
