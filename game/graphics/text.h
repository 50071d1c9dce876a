// Text in graphics mode with the 8 x 8 ROM font, each glyph row coloured from a ramp that climbs
// from firstColour to lastColour and back down, across the whole text.
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t TextLineBreak = 255;  // the character code that starts a new line
constexpr int16_t TextLinePitch = 9;    // rows from one line to the next

uint16_t TextWidth(const std::string& text);  // 8 per character, line breaks included
// Draws the text with its top-left corner at (x, y), clipped, pixel by pixel into DrawTarget.
void DrawText(int16_t x, int16_t y, const std::string& text, uint8_t firstColour,
              uint8_t lastColour);
// PutPixel(x + k, y, colour) for every bit 7 - k of bits that is set.
void DrawGlyphRow(int16_t x, int16_t y, uint8_t bits, uint8_t colour);
