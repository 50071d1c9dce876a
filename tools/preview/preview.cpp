// preview: renders the compiled game data to PNG pictures at four times the screen size, drawn
// the way the game draws them, so the art can be judged by eye:
//   sprites.png    every sprite on black and on the floor, and the explosion in its three stages
//   scene.png      a play screen with sentries, shots, marks, the bonus cell and the shield
//   title.png      the title screen;  loading.png  the loading screen
//   level_NNNN.png every level as its first life starts
// usage: preview GAME_DIR OUT_DIR
#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/bios/fonts.h"
#include "tools/assetc/asset_formats.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr int Scale = 4;

struct Screen {
  std::array<uint8_t, Width * Height> Pixels{};
};

// Load fills both globals and has to succeed before a screen is drawn or written: the drawing code
// indexes Sprites without a check, and WritePng looks its colours up in GamePalette.
PaletteBytes GamePalette;
std::vector<DecodedPicture> Sprites;  // index 0 the title picture, 1..19 the sprite set

// Drops pixels outside the screen, so the shapes built on it may hang over an edge without writing
// past the array.
void PutPixel(Screen& screen, int x, int y, uint8_t colour) {
  if (x >= 0 && x < Width && y >= 0 && y < Height) screen.Pixels[y * Width + x] = colour;
}

void DrawPicture(Screen& screen, int x, int y, const DecodedPicture& picture, bool transparent) {
  for (int r = 0; r < picture.Height; ++r)
    for (int c = 0; c < picture.Width; ++c) {
      uint8_t value = picture.Pixels[r * picture.Width + c];
      if (!transparent || value != 0) PutPixel(screen, x + c, y + r, value);
    }
}

// x1 and y1 are exclusive here, so x to x + 10 fills ten columns; DrawFrame includes its far
// edges.
void FillBox(Screen& screen, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) PutPixel(screen, x, y, colour);
}

void DrawFrame(Screen& screen, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int x = x0; x <= x1; ++x) PutPixel(screen, x, y0, colour), PutPixel(screen, x, y1, colour);
  for (int y = y0; y <= y1; ++y) PutPixel(screen, x0, y, colour), PutPixel(screen, x1, y, colour);
}

// The game's text: ROM font glyph rows coloured by a ramp that climbs and falls across the text.
void DrawText(Screen& screen, int x, int y, const std::string& text, int first, int last) {
  int ramp = 0, step = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    // The mask keeps the glyph code within 0 to 127, whatever the sign of char.
    uint8_t code = static_cast<uint8_t>(text[i]) & 0x7F;
    for (int row = 0; row < 8; ++row) {
      uint8_t bits = RomFont8x8[code * 8 + row];
      for (int k = 0; k < 8; ++k)
        if (bits & (0x80 >> k)) PutPixel(screen, x + 8 * static_cast<int>(i) + k, y + row, static_cast<uint8_t>(first + ramp));
      // The ramp moves one step per glyph row and carries over from character to character. With
      // first 244 and last 249 the first character's rows get 244, 245, 246, 247, 248, 249, 248,
      // 247, and the second starts at 246, still falling. The step turns when the next colour is
      // `last`, and again when the ramp is back at 0.
      ramp = (ramp + step) & 0xFF;
      if (first + ramp == last) step = -1;
      if (ramp == 0) step = 1;
    }
  }
}

int TextWidth(const std::string& text) { return 8 * static_cast<int>(text.size()); }

// Columns and rows count from 1, and the board lies 10 pixels lower than row * 10, so cell (1, 1)
// has its top left corner at (10, 20). Value 0 is a black hole without floor, 2 and 3 add a
// picture to the floor, and other values show the bare floor.
void DrawCell(Screen& screen, const BoardBytes& board, int column, int row) {
  int x = 10 * column, y = 10 * row + 10;
  uint8_t value = board[BoardIndex(column, row)];
  if (value == 0) {
    FillBox(screen, x, y, x + 10, y + 10, 0);
    return;
  }
  // The floor goes down opaque first, because the picture laid over it lets the floor show
  // wherever its pixels are 0.
  DrawPicture(screen, x, y, Sprites[1], false);
  if (value == 2) DrawPicture(screen, x, y, Sprites[10], true);
  if (value == 3) DrawPicture(screen, x, y, Sprites[18], true);
}

void DrawBoard(Screen& screen, const BoardBytes& board) {
  for (int column = 1; column <= BoardColumns; ++column)
    for (int row = 1; row <= BoardRows; ++row) DrawCell(screen, board, column, row);
}

// Uses the same cell-to-pixel rule as DrawCell but also takes places around the board: row 0 and
// column 0 lie before its first cells, while column 31 and row 18 give x 310 and y 190, the last
// whole cells on the screen.
void DrawAt(Screen& screen, int sprite, int column, int row) {
  DrawPicture(screen, 10 * column, 10 * row + 10, Sprites[sprite], true);
}

void DrawLifeStart(Screen& screen, const BoardBytes& board, int level, int lives) {
  DrawBoard(screen, board);
  DrawAt(screen, 4, 15, 0);
  DrawAt(screen, 5, 31, 8);
  DrawAt(screen, 2, 15, 18);
  DrawAt(screen, 3, 0, 8);
  // Shows the lives left besides the one in play: with 5 lives, four icons at x 250, 265, 280 and
  // 295.
  for (int n = lives - 1; n >= 1; --n) DrawPicture(screen, 310 - 15 * n, 5, Sprites[6], false);
  char caption[24];  // room for any int, though levels run 1 to 254
  std::snprintf(caption, sizeof caption, "LeVeL %04d", level);
  DrawText(screen, 10, 5, caption, 244, 249);
}

BoardBytes OpenBoard() {
  BoardBytes board;
  board.fill(1);
  return board;
}

bool WritePng(const std::string& path, const Screen& screen) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so a failure in any later png call ends
  // here, where the structures and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, Width * Scale, Height * Scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(Width * Scale * 3);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const uint8_t* rgb = &GamePalette[screen.Pixels[y * Width + x] * 3];
      for (int k = 0; k < Scale; ++k)
        for (int channel = 0; channel < 3; ++channel) {
          uint8_t c = rgb[channel];
          // Widens a 6-bit palette value to 8 bits by repeating its top bits at the bottom, so 0
          // stays 0, 32 becomes 130 and 63 becomes the full 255.
          row[(x * Scale + k) * 3 + channel] = static_cast<uint8_t>((c << 2) | (c >> 4));
        }
    }
    // The row is already widened across, so writing it Scale times makes each screen pixel a
    // square block.
    for (int k = 0; k < Scale; ++k) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The title picture also supplies the palette for everything drawn, so a title without one counts
// as a failure.
bool Load(const std::string& gameDir) {
  Bytes title, group;
  std::string error;
  DecodedPicture picture;
  if (!ReadBinaryFile(gameDir + "/ZanbRel.SQU", title) || !DecodePicture(title.data(), title.size(), picture, error) ||
      !picture.HasPalette) {
    std::fprintf(stderr, "preview: ZanbRel.SQU: %s\n", error.empty() ? "missing or without palette" : error.c_str());
    return false;
  }
  GamePalette = picture.Palette;
  // The title has to go in before the group is decoded: it takes index 0, which makes the group's
  // first picture number 1 and brings the total to 20.
  Sprites.push_back(picture);
  if (!ReadBinaryFile(gameDir + "/ZanbRel.SGP", group) || !DecodeGroup(group, Sprites, error) || Sprites.size() != 20) {
    // An empty `error` means the decoder did not complain, so the file was unreadable or the count
    // was wrong, and the fixed text is printed instead.
    std::fprintf(stderr, "preview: ZanbRel.SGP: %s\n", error.empty() ? "missing or not 19 pictures" : error.c_str());
    return false;
  }
  return true;
}

Screen SpriteSheet() {
  Screen screen;
  // Leaves out 15, 16 and 17, the explosion pictures, which are drawn in stages further down. The
  // other sixteen stand 16 pixels apart, from x 8 to x 248.
  const int cellSized[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19};
  int x = 8;
  for (int number : cellSized) {
    DrawPicture(screen, x, 8, Sprites[number], true);
    DrawPicture(screen, x, 24, Sprites[1], false);
    DrawPicture(screen, x, 24, Sprites[number], true);
    x += 16;
  }
  DrawText(screen, 8, 40, "marker with shield, on a mark:", 244, 249);
  DrawPicture(screen, 260, 40, Sprites[1], false);
  DrawPicture(screen, 260, 40, Sprites[7], true);
  DrawPicture(screen, 260, 40, Sprites[19], true);
  DrawPicture(screen, 274, 40, Sprites[1], false);
  DrawPicture(screen, 274, 40, Sprites[10], true);
  // The explosion as the death sequence draws it over the marker, one stage after the other.
  for (int stage = 1; stage <= 3; ++stage) {
    // The stages are centred on columns 5, 15 and 25, and each gets a 7 x 7 patch of floor
    // (columns 2 to 8 for the first), so the patches do not touch.
    int column = 5 + 10 * (stage - 1), row = 9;
    for (int c = column - 3; c <= column + 3; ++c)
      for (int r = row - 3; r <= row + 3; ++r) DrawPicture(screen, 10 * c, 10 * r + 10, Sprites[1], false);
    DrawAt(screen, 6, column, row);
    const DecodedPicture& first = Sprites[17];
    // Centres the picture on the top left corner of the marker's cell, not on the cell's middle.
    // Later stages draw over the earlier ones, and the last picture sits 5 pixels further left and
    // up.
    DrawPicture(screen, 10 * column - first.Width / 2, 10 * row + 10 - first.Height / 2, first, true);
    if (stage >= 2) {
      const DecodedPicture& second = Sprites[16];
      DrawPicture(screen, 10 * column - second.Width / 2, 10 * row + 10 - second.Height / 2, second, true);
    }
    if (stage == 3) {
      const DecodedPicture& last = Sprites[15];
      DrawPicture(screen, 10 * column - 5 - last.Width / 2, 10 * row + 5 - last.Height / 2, last, true);
    }
  }
  // Swatches of the text colours, 10 pixels wide and 12 apart, from x 8 to 90, clear of the
  // caption at x 100.
  for (int index = 244; index <= 250; ++index) FillBox(screen, 8 + (index - 244) * 12, 180, 18 + (index - 244) * 12, 190, static_cast<uint8_t>(index));
  DrawText(screen, 100, 181, "text ramp 244-250", 244, 250);
  return screen;
}

Screen PlayScene(const BoardBytes& level) {
  Screen screen;
  // Works on a copy, so the added bonus cell does not show up in the level's own picture.
  BoardBytes board = level;
  board[BoardIndex(22, 5)] = 3;
  DrawBoard(screen, board);
  DrawAt(screen, 4, 12, 0);
  DrawAt(screen, 5, 31, 12);
  DrawAt(screen, 2, 20, 18);
  DrawAt(screen, 3, 0, 8);
  DrawAt(screen, 13, 12, 4);   // top sentry's shot, travelling down
  DrawAt(screen, 12, 6, 8);    // left sentry's shot, travelling right
  DrawAt(screen, 11, 20, 13);  // bottom sentry's shot, travelling up
  DrawAt(screen, 14, 26, 12);  // right sentry's shot, travelling left
  DrawAt(screen, 7, 17, 8);
  DrawAt(screen, 19, 17, 8);
  for (int n = 3; n >= 1; --n) DrawPicture(screen, 310 - 15 * n, 5, Sprites[6], false);
  DrawText(screen, 10, 5, "LeVeL 0001", 244, 249);
  return screen;
}

Screen TitleScreen() {
  Screen screen;
  DrawBoard(screen, OpenBoard());
  const DecodedPicture& title = Sprites[0];
  DrawPicture(screen, (319 - title.Width) / 2, (199 - title.Height) / 2, title, true);
  std::string presents = "MORVANTH SOFTWARE presents";
  // Centres by text width: 26 characters are 208 pixels wide, which gives x = (319 - 208) / 2 =
  // 55.
  DrawText(screen, (319 - TextWidth(presents)) / 2, 10, presents, 244, 249);
  DrawText(screen, 0, 192, "< ESC", 244, 249);
  DrawText(screen, 319 - TextWidth("ENTER >"), 192, "ENTER >", 244, 249);
  // A line over the floor too, as the level-complete and score screens put text on the board.
  DrawText(screen, 40, 150, "Text over the floor: LeVeL 0007", 244, 249);
  return screen;
}

Screen LoadingScreen() {
  Screen screen;
  DrawText(screen, 10, 5, "Sound Blaster Found !!", 244, 250);
  DrawText(screen, 10, 15, "ZANBREL is Loading..... ", 244, 250);
  DrawFrame(screen, 0, 75, 319, 110, 247);
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview GAME_DIR OUT_DIR\n");
    return 2;
  }
  std::string gameDir = argv[1], outDir = argv[2];
  if (!Load(gameDir)) return 1;
  std::vector<BoardBytes> levels;
  // Levels are read from 1 upwards until a file is missing or shorter than a board, so a gap in
  // the numbers hides the levels after it. Bytes beyond the first BoardCells are ignored.
  for (int level = 1;; ++level) {
    char name[32];
    std::snprintf(name, sizeof name, "/Zanb%04d.Rel", level);
    Bytes bytes;
    if (!ReadBinaryFile(gameDir + name, bytes) || bytes.size() < BoardCells) break;
    BoardBytes board;
    std::copy(bytes.begin(), bytes.begin() + BoardCells, board.begin());
    levels.push_back(board);
  }
  // && stops at the first picture that cannot be written, and the level loop below is then skipped
  // too. Without any level the scene is drawn on a plain floor.
  bool written = WritePng(outDir + "/sprites.png", SpriteSheet()) && WritePng(outDir + "/title.png", TitleScreen()) &&
                 WritePng(outDir + "/loading.png", LoadingScreen()) &&
                 WritePng(outDir + "/scene.png", PlayScene(levels.empty() ? OpenBoard() : levels[0]));
  for (size_t i = 0; written && i < levels.size(); ++i) {
    Screen screen;
    // Levels are stored from index 0 but numbered from 1 in the caption and the file name.
    DrawLifeStart(screen, levels[i], static_cast<int>(i) + 1, 5);
    DrawAt(screen, 6, 17, 8);
    char name[32];
    std::snprintf(name, sizeof name, "/level_%04zu.png", i + 1);
    written = WritePng(outDir + name, screen);
  }
  if (!written) {
    std::fprintf(stderr, "preview: cannot write the pictures into %s\n", outDir.c_str());
    return 1;
  }
  std::printf("preview: %zu levels and 4 screens written to %s\n", levels.size(), outDir.c_str());
  return 0;
}
