#include "hosts/common/capture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "hosts/common/cp437.h"
#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/work_file.h"

namespace {
bool WritePng(const std::string& path, const uint8_t* rows, int width, int height, int channels,
              const uint8_t (*palette)[3]) {
  WorkFile file;
  if (!OpenWorkFile(path, file)) return false;
  errno = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    DiscardWorkFile(file);
    if (errno == 0) errno = EIO;
    return false;
  }
  png_init_io(png, file.stream);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * width * channels));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return CommitWorkFile(file);
}
}  // namespace

bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height) {
  return WritePng(path, rgb, width, height, 3, nullptr);
}

bool WritePngIndexed(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[256][3]) {
  return WritePng(path, pixels, width, height, 1, palette);
}

bool SnapScreen(const std::string& path) {
  if (Vga.mode == 0x13) {
    uint8_t palette[256][3];
    DacAsRgb(palette);
    return WritePngIndexed(path, RealPointer(GraphicsSegment, 0), 320, 200, palette);
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(TextPixelWidth()) * TextPixelHeight() * 3);
  RenderTextScreen(rgb.data(), true, true);
  return WritePngRgb(path, rgb.data(), TextPixelWidth(), TextPixelHeight());
}

bool CaptureText(const std::string& pathWithoutExtension) {
  std::string text, attributes;
  static const char hex[] = "0123456789abcdef";
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t* cell = RealPointer(TextSegment, static_cast<uint16_t>((row * 80 + column) * 2));
      text += Cp437ToUtf8(cell[0]);
      attributes += hex[cell[1] >> 4];
      attributes += hex[cell[1] & 15];
    }
    text += '\n';
    attributes += '\n';
  }
  return WriteWholeFile(pathWithoutExtension + ".txt", text.data(), text.size()) &&
         WriteWholeFile(pathWithoutExtension + ".attr", attributes.data(), attributes.size());
}
