// icongen: the game's desktop icon in several sizes, drawn from its own palette and sprite set
// with whole-number scaling, so every pixel is one of the game's. The larger icons show a
// piece of the board (the marker clearing a row of marks), the small ones the marker alone.
// usage: icongen PALETTE_TEXT SPRITE_TEXT OUT_DIR   writes OUT_DIR/icon-<size>.png
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/assetc/asset_text.h"

namespace {

constexpr int CellSize = 10;
constexpr int PictureFloor = 1, PictureMarkerRight = 7, PictureMark = 10;

// A picture in RGBA, transparent where nothing is drawn.
struct Canvas {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
};

PaletteBytes Palette;
std::vector<PictureGrid> Pictures;

const PictureGrid* FindPicture(int number) {
  for (const PictureGrid& picture : Pictures)
    if (picture.Number == number) return &picture;
  return nullptr;
}

void DrawPicture(Canvas& canvas, const PictureGrid& picture, int x, int y, bool transparent) {
  for (int row = 0; row < picture.Height; ++row)
    for (int column = 0; column < picture.Width; ++column) {
      uint8_t index = picture.Pixels[row * picture.Width + column];
      if (transparent && index == 0) continue;
      uint8_t* out = &canvas.Rgba[((y + row) * canvas.Width + x + column) * 4];
      for (int channel = 0; channel < 3; ++channel) {
        uint8_t c = Palette[index * 3 + channel];
        out[channel] = static_cast<uint8_t>((c << 2) | (c >> 4));
      }
      out[3] = 255;
    }
}

Canvas EmptyCanvas(int width, int height) {
  Canvas canvas;
  canvas.Width = width;
  canvas.Height = height;
  canvas.Rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  return canvas;
}

// Three rows of three cells: marks above and below, the marker moving right along the middle
// row with the floor it cleared behind it.
Canvas BoardPiece(const PictureGrid& floor, const PictureGrid& mark, const PictureGrid& marker) {
  Canvas canvas = EmptyCanvas(3 * CellSize, 3 * CellSize);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      int x = column * CellSize, y = row * CellSize;
      DrawPicture(canvas, floor, x, y, false);
      if (row != 1 || column == 2) DrawPicture(canvas, mark, x, y, true);
      if (row == 1 && column == 1) DrawPicture(canvas, marker, x, y, true);
    }
  return canvas;
}

Canvas MarkerAlone(const PictureGrid& marker) {
  Canvas canvas = EmptyCanvas(marker.Width, marker.Height);
  DrawPicture(canvas, marker, 0, 0, true);
  return canvas;
}

// The picture scaled by a whole factor, centred in a square of the size.
Canvas Scaled(const Canvas& source, int factor, int size) {
  Canvas canvas = EmptyCanvas(size, size);
  int left = (size - source.Width * factor) / 2, top = (size - source.Height * factor) / 2;
  for (int y = 0; y < source.Height * factor; ++y)
    for (int x = 0; x < source.Width * factor; ++x) {
      const uint8_t* in = &source.Rgba[((y / factor) * source.Width + x / factor) * 4];
      uint8_t* out = &canvas.Rgba[((top + y) * size + left + x) * 4];
      for (int channel = 0; channel < 4; ++channel) out[channel] = in[channel];
    }
  return canvas;
}

bool WritePng(const std::string& path, const Canvas& canvas) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  volatile bool written = false;  // kept across the jump back of a failed write
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, canvas.Width, canvas.Height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.Height; ++y)
      png_write_row(png, &canvas.Rgba[static_cast<size_t>(y) * canvas.Width * 4]);
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return (std::fclose(file) == 0) && written;
}

struct IconSize {
  int Size;
  bool Board;  // the piece of the board, else the marker alone
  int Factor;
};
// 30 pixels of board leave a margin of a sixteenth; the 10-pixel marker one of a sixth.
constexpr IconSize IconSizes[] = {{16, false, 1}, {32, true, 1},  {48, false, 4},
                                  {64, true, 2},  {128, true, 4}, {256, true, 8}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: icongen PALETTE_TEXT SPRITE_TEXT OUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!ReadPaletteText(argv[1], Palette, error) || !ReadPictureText(argv[2], Pictures, error)) {
    std::fprintf(stderr, "icongen: %s\n", error.c_str());
    return 1;
  }
  const PictureGrid* floor = FindPicture(PictureFloor);
  const PictureGrid* mark = FindPicture(PictureMark);
  const PictureGrid* marker = FindPicture(PictureMarkerRight);
  for (const PictureGrid* picture : {floor, mark, marker}) {
    if (picture == nullptr || picture->Width != CellSize || picture->Height != CellSize) {
      std::fprintf(stderr, "icongen: %s lacks a %d x %d floor, mark or marker picture\n", argv[2],
                   CellSize, CellSize);
      return 1;
    }
  }
  const Canvas board = BoardPiece(*floor, *mark, *marker);
  const Canvas alone = MarkerAlone(*marker);
  for (const IconSize& icon : IconSizes) {
    std::string path = std::string(argv[3]) + "/icon-" + std::to_string(icon.Size) + ".png";
    if (!WritePng(path, Scaled(icon.Board ? board : alone, icon.Factor, icon.Size))) {
      std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
