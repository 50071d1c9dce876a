#include "game/graphics/sprites.h"

#include "game/graphics/graphics.h"
#include "runtime/memory.h"

namespace {

// The rows and columns of a sprite at (x, y) that lie inside the bounds left..right,
// top..bottom, all compared signed.
struct SpriteClip {
  int32_t source = 0;  // offset of the first byte drawn within the sprite
  int32_t target = 0;  // offset of that byte on the surface
  int32_t columns = 0;
  int32_t rows = 0;
};

bool ClipSprite(int16_t x, int16_t y, const Sprite& sprite, int32_t left, int32_t top,
                int32_t right, int32_t bottom, SpriteClip& clip) {
  const int32_t w = sprite.Width, h = sprite.Height;
  clip.source = 0;
  clip.columns = w;
  clip.rows = h;
  clip.target = static_cast<int32_t>(y) * RowBytes + x;
  if (x < left) {
    const int32_t d = left - x;
    clip.source += d;
    clip.columns -= d;
    clip.target += d;
  }
  if (y < top) {
    const int32_t d = top - y;
    clip.rows -= d;
    clip.target += d * RowBytes;
    clip.source += d * w;
  }
  if (x + w > right) clip.columns -= x + w - right - 1;
  if (y + h > bottom) clip.rows -= y + h - bottom - 1;
  return clip.columns > 0 && clip.rows > 0;
}

bool ClipToWindow(int16_t x, int16_t y, const Sprite& sprite, SpriteClip& clip) {
  return ClipSprite(x, y, sprite, ClipLeft, ClipTop, ClipRight, ClipBottom, clip);
}

// The row-by-row walk of a clipped sprite over its own bytes (Pixels or SaveBuffer) and the
// DrawTarget: handle(sprite row, surface row, columns).
using RowHandler = void (*)(uint8_t* spriteRow, uint8_t* surfaceRow, int32_t columns);

void ForEachClippedRow(const SpriteClip& clip, uint16_t width, uint8_t* spriteBytes,
                       RowHandler handle) {
  int32_t own = clip.source, surface = clip.target;
  for (int32_t r = 0; r < clip.rows; ++r) {
    ChargeMemoryWrites(DrawTarget + surface, static_cast<uint32_t>(clip.columns));
    handle(spriteBytes + own, DrawTarget + surface, clip.columns);
    own += width;
    surface += RowBytes;
  }
}

void CopyRow(const uint8_t* from, uint8_t* to, int32_t columns) {
  for (int32_t c = 0; c < columns; ++c) to[c] = from[c];
}

void DrawRow(uint8_t* spriteRow, uint8_t* surfaceRow, int32_t columns) {
  CopyRow(spriteRow, surfaceRow, columns);
}

void DrawRowTransparent(uint8_t* spriteRow, uint8_t* surfaceRow, int32_t columns) {
  for (int32_t c = 0; c < columns; ++c) {
    if (spriteRow[c] != TransparentColour) surfaceRow[c] = spriteRow[c];
  }
}

void SaveRow(uint8_t* spriteRow, uint8_t* surfaceRow, int32_t columns) {
  CopyRow(surfaceRow, spriteRow, columns);
}

}  // namespace

void DrawSprite(int16_t x, int16_t y, Sprite sprite) {
  if (sprite.Pixels == nullptr) return;
  if (sprite.SaveBuffer != nullptr) {
    SaveAndDrawSprite(x, y, sprite);
  } else {
    DrawSpriteTransparent(x, y, sprite);
  }
}

void SaveAndDrawSprite(int16_t x, int16_t y, Sprite sprite) {
  SpriteClip clip;
  if (!ClipToWindow(x, y, sprite, clip)) return;
  // Only the bytes inside the clip window are saved: RestoreBehind puts back no others.
  if (sprite.SaveBuffer != nullptr) {
    ForEachClippedRow(clip, sprite.Width, sprite.SaveBuffer, SaveRow);
  }
  if (sprite.Pixels != nullptr) {
    ForEachClippedRow(clip, sprite.Width, sprite.Pixels, DrawRowTransparent);
  }
}

void DrawSpriteTransparent(int16_t x, int16_t y, Sprite sprite) {
  SpriteClip clip;
  if (sprite.Pixels == nullptr || !ClipToWindow(x, y, sprite, clip)) return;
  ForEachClippedRow(clip, sprite.Width, sprite.Pixels, DrawRowTransparent);
}

void DrawSpriteOpaque(int16_t x, int16_t y, Sprite sprite) {
  SpriteClip clip;
  if (sprite.Pixels == nullptr ||
      !ClipSprite(x, y, sprite, 0, 0, ScreenWidth - 1, ScreenHeight - 1, clip)) {
    return;
  }
  ForEachClippedRow(clip, sprite.Width, sprite.Pixels, DrawRow);
}

void RestoreBehind(int16_t x, int16_t y, Sprite sprite) {
  SpriteClip clip;
  if (sprite.SaveBuffer == nullptr || !ClipToWindow(x, y, sprite, clip)) return;
  ForEachClippedRow(clip, sprite.Width, sprite.SaveBuffer, DrawRow);
}
