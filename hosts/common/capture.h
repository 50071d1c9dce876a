// Captures of the screen: PNG pictures (mode 13h as 8-bit indexed with the DAC palette, text
// mode rendered as RGB) and text captures (.txt and .attr).
#pragma once
#include <cstdint>
#include <string>

#include "machine/seam.h"

// Each capture is written as a work file and renamed over the file of its name, or to it as a
// stream (os/work_file.h). False, with errno set, when it cannot be written.
// Writes an RGB or indexed PNG.
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height);
bool WritePngIndexed(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[256][3]);
// The screen as it is now, to path (mode 13h indexed, text mode RGB with the cursor and the
// blinking characters shown).
bool SnapScreen(const std::string& path);
// A frame the host was shown, the same way.
bool SnapFrame(const Frame& frame, const std::string& path);
// The text screen as name.txt (25 lines of 80 characters, UTF-8) and name.attr (25 lines of 80
// attributes, two hex digits each), both or neither: `failed` names the one that could not be
// written.
bool CaptureText(const std::string& pathWithoutExtension, std::string& failed);
