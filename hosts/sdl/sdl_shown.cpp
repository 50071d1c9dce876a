// The picture in the window, kept as the frame it was made of: a new frame is compared with it
// tile by tile before anything is converted, and only the tiles that changed are scanned out
// again (through render.h, in the window's pixel format). A frame that changed nothing costs
// one compare.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "hosts/common/render.h"
#include "hosts/sdl/sdl_shown.h"

namespace {
constexpr int GraphicsTile = 16;        // pixels on a side of one tile of a mode 13h picture
constexpr uint8_t BlinkBit = 0x80;

// Everything but the tiles themselves (and, in mode 13h, the colours): a difference here draws
// the whole picture again.
bool SameLayout(const Frame& frame, const ShownPicture& shown) {
  const Frame& old = shown.frame;
  if (frame.mode != old.mode) return false;
  if (frame.mode == FrameMode::Graphics) return true;
  return frame.cellWidth == old.cellWidth && frame.cellHeight == old.cellHeight && frame.font == old.font &&
         std::memcmp(frame.palette, old.palette, 16 * sizeof frame.palette[0]) == 0;
}

// The mode 13h palette in the picture's format: which colours look different now (a fade
// changes each colour only while it is still on its way, and black not at all). False when
// none does.
bool Recolour(const Frame& frame, ShownPicture& shown, bool recoloured[256]) {
  if (std::memcmp(frame.palette, shown.frame.palette, sizeof frame.palette) == 0) return false;
  bool any = false;
  for (int i = 0; i < 256; ++i) {
    const uint32_t colour = SDL_MapRGB(shown.format, frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]);
    recoloured[i] = colour != shown.colours[i];
    any = any || recoloured[i];
    shown.colours[i] = colour;
  }
  std::memcpy(shown.frame.palette, frame.palette, sizeof frame.palette);
  return any;
}

bool ShowsRecoloured(const uint8_t* pixels, const bool recoloured[256]) {
  for (int x = 0; x < GraphicsTile; ++x)
    if (recoloured[pixels[x]]) return true;
  return false;
}

// The tiles that changed, as the marks of a tile grid `columns` wide: those whose pixels
// changed, and those that show a colour in `recoloured` (none when null).
void MarkGraphicsTiles(const Frame& frame, const Frame& old, const bool* recoloured, std::vector<uint8_t>& marks,
                       int columns) {
  for (int y0 = 0; y0 < GraphicsHeight; y0 += GraphicsTile) {
    const int rows = std::min(GraphicsTile, GraphicsHeight - y0);
    const size_t band = static_cast<size_t>(y0) * GraphicsWidth;
    if (recoloured == nullptr &&
        std::memcmp(frame.pixels + band, old.pixels + band, static_cast<size_t>(rows) * GraphicsWidth) == 0)
      continue;
    uint8_t* bandMarks = marks.data() + static_cast<size_t>(y0 / GraphicsTile) * columns;
    for (int y = y0; y < y0 + rows; ++y) {
      const uint8_t* now = frame.pixels + y * GraphicsWidth;
      const uint8_t* before = old.pixels + y * GraphicsWidth;
      for (int tile = 0; tile < columns; ++tile) {
        if (bandMarks[tile] != 0) continue;
        const uint8_t* at = now + tile * GraphicsTile;
        if (std::memcmp(at, before + tile * GraphicsTile, GraphicsTile) != 0 ||
            (recoloured != nullptr && ShowsRecoloured(at, recoloured)))
          bandMarks[tile] = 1;
      }
    }
  }
}

// Text mode's tiles are its cells: those whose character or attribute changed, the blinking ones
// when the blink turns, and the cursor's old and new cells when it moves, changes shape or blinks.
void MarkTextCells(const Frame& frame, const ShownPicture& shown, std::vector<uint8_t>& marks) {
  const Frame& old = shown.frame;
  const bool blinkTurned = BlinkVisiblePhase(frame) != shown.blinkPhase;
  for (int cell = 0; cell < TextColumns * TextRows; ++cell) {
    const TextCell& now = frame.cells[cell];
    const TextCell& before = old.cells[cell];
    if (now.character != before.character || now.attribute != before.attribute ||
        (blinkTurned && (now.attribute & BlinkBit)))
      marks[cell] = 1;
  }
  const TextCursor& a = frame.cursor;
  const TextCursor& b = old.cursor;
  const bool shownNow = a.enabled && CursorVisiblePhase(frame), shownBefore = b.enabled && shown.cursorPhase;
  if (shownNow != shownBefore || (shownNow && (a.row != b.row || a.column != b.column || a.top != b.top ||
                                               a.bottom != b.bottom))) {
    if (shownNow) marks[a.row * TextColumns + a.column] = 1;
    if (shownBefore) marks[b.row * TextColumns + b.column] = 1;
  }
}

// What a frame holds beside its mode 13h pixels, into the frame kept.
void KeepAllButPixels(const Frame& frame, Frame& kept) {
  kept.number = frame.number;
  kept.time = frame.time;
  kept.mode = frame.mode;
  std::memcpy(kept.palette, frame.palette, sizeof frame.palette);
  std::copy(std::begin(frame.cells), std::end(frame.cells), std::begin(kept.cells));
  kept.cursor = frame.cursor;
  kept.cellWidth = frame.cellWidth;
  kept.cellHeight = frame.cellHeight;
  kept.font = frame.font;
}

// The mode 13h pixels of `part` of a frame, into the frame kept.
void KeepPixels(const Frame& frame, const SDL_Rect& part, Frame& kept) {
  for (int y = part.y; y < part.y + part.h; ++y) {
    const size_t at = static_cast<size_t>(y) * GraphicsWidth + part.x;
    std::memcpy(kept.pixels + at, frame.pixels + at, static_cast<size_t>(part.w));
  }
}
}  // namespace

bool SetShownFormat(ShownPicture& shown, uint32_t format) {
  if (shown.format != nullptr && shown.format->format == format) return true;
  SDL_PixelFormat* wanted = SDL_AllocFormat(format);
  if (wanted == nullptr) return false;
  if (shown.format != nullptr) SDL_FreeFormat(shown.format);
  shown.format = wanted;
  shown.valid = false;  // every pixel again, in the new format
  return true;
}

bool TakeFrameChanges(const Frame& frame, ShownPicture& shown, std::vector<SDL_Rect>& changed, bool& whole) {
  changed.clear();
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  whole = !shown.valid || !SameLayout(frame, shown);
  const bool text = frame.mode == FrameMode::Text;
  const int tileWidth = text ? frame.cellWidth : GraphicsTile, tileHeight = text ? frame.cellHeight : GraphicsTile;
  const int columns = (width + tileWidth - 1) / tileWidth, rows = (height + tileHeight - 1) / tileHeight;
  std::vector<uint8_t>& marks = shown.marks;
  marks.assign(static_cast<size_t>(columns) * rows, whole ? 1 : 0);
  if (!whole && text) MarkTextCells(frame, shown, marks);
  if (!whole && !text) {
    bool recoloured[256];
    MarkGraphicsTiles(frame, shown.frame, Recolour(frame, shown, recoloured) ? recoloured : nullptr, marks, columns);
  }
  if (!whole && std::find(marks.begin(), marks.end(), 1) == marks.end()) return false;

  // Mode 13h after a whole picture: only the changed tiles' pixels are taken into the frame
  // kept (below, with their scan-out); the others are the same in both.
  const bool tilesOnly = !whole && !text;
  if (tilesOnly) KeepAllButPixels(frame, shown.frame);
  else shown.frame = frame;
  shown.cursorPhase = text && CursorVisiblePhase(frame);
  shown.blinkPhase = text && BlinkVisiblePhase(frame);
  shown.width = width;
  shown.height = height;
  shown.pixels.resize(static_cast<size_t>(width) * height);
  if (whole) {
    const int colours = text ? 16 : 256;
    for (int i = 0; i < colours; ++i)
      shown.colours[i] = SDL_MapRGB(shown.format, frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]);
  }
  shown.valid = true;
  // Runs of changed tiles along each row of tiles, scanned out again.
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns;) {
      if (marks[row * columns + column] == 0) {
        ++column;
        continue;
      }
      int end = column;
      while (end < columns && marks[row * columns + end] != 0) ++end;
      const SDL_Rect part{column * tileWidth, row * tileHeight, std::min(width, end * tileWidth) - column * tileWidth,
                          std::min(height, (row + 1) * tileHeight) - row * tileHeight};
      if (tilesOnly) KeepPixels(frame, part, shown.frame);
      FrameRectToPixels(frame, shown.colours, shown.cursorPhase, shown.blinkPhase, part.x, part.y, part.x + part.w,
                        part.y + part.h, shown.pixels.data() + static_cast<size_t>(part.y) * width + part.x,
                        static_cast<size_t>(width));
      changed.push_back(part);
      column = end;
    }
  if (whole) changed.assign(1, SDL_Rect{0, 0, width, height});
  return true;
}

void ShownPictureToRgb(const ShownPicture& shown, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(shown.width) * shown.height * 3);
  FrameToRgb(shown.frame, rgb.data(), shown.cursorPhase, shown.blinkPhase);
}
