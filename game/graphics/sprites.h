// Sprites: rectangles of palette indices drawn into the DrawTarget, transparent and clipped,
// with or without saving the background first, or opaque; and the restore of a saved background.
#pragma once
#include <cstdint>

struct Sprite {
  uint8_t* Pixels = nullptr;      // Width * Height bytes, row after row, or none
  uint8_t* SaveBuffer = nullptr;  // the background under the sprite, same layout, or none
  uint16_t Width = 0;
  uint16_t Height = 0;
};

// x, y: the sprite's top-left pixel on the surface.
// SaveAndDrawSprite when the sprite has a SaveBuffer, DrawSpriteTransparent when not; nothing
// without Pixels.
void DrawSprite(int16_t x, int16_t y, Sprite sprite);
void SaveAndDrawSprite(int16_t x, int16_t y, Sprite sprite);
// Clipped to the clip window; pixels equal to TransparentColour are skipped.
void DrawSpriteTransparent(int16_t x, int16_t y, Sprite sprite);
// Every pixel copied. The game keeps it inside the screen; parts outside the surface are left out.
void DrawSpriteOpaque(int16_t x, int16_t y, Sprite sprite);
// Puts the saved background back, clipped to the clip window; nothing without a SaveBuffer.
void RestoreBehind(int16_t x, int16_t y, Sprite sprite);
