#include "hosts/common/capture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "hosts/common/cp437.h"
#include "hosts/common/render.h"
#include "machine/seam.h"
#include "os/work_file.h"

namespace {
// A failure of the PNG library comes back here with errno as the failed write left it; the
// run's one line about it is written by whoever reports the capture lost, not by the library.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

bool WritePng(const std::string& path, const uint8_t* rows, int width, int height, int channels,
              const uint8_t (*palette)[3]) {
  WorkFile file;
  if (!OpenOutputFile(path, file)) return false;
  errno = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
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

namespace {
Frame Captured;  // the frame of the last capture

// The two files of a text capture: both work files are made and filled before either is
// renamed over its target, so a target that cannot be written (a folder in the way, a full
// disk) leaves neither file new.
// `failed` names the file that could not be written.
bool WriteBothOrNeither(const std::string (&paths)[2], const std::string (&contents)[2], std::string& failed) {
  WorkFile works[2];
  failed = paths[0];
  if (!OpenOutputFile(paths[0], works[0])) return false;
  failed = paths[1];
  if (!OpenOutputFile(paths[1], works[1])) {
    DiscardWorkFile(works[0]);
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    const std::string& bytes = contents[i];
    failed = paths[i];
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), works[i].stream) != bytes.size() ||
        std::fflush(works[i].stream) != 0) {
      const int error = errno ? errno : EIO;
      DiscardWorkFile(works[0]);
      DiscardWorkFile(works[1]);
      errno = error;
      return false;
    }
  }
  failed = paths[0];
  if (!CommitWorkFile(works[0])) {
    DiscardWorkFile(works[1]);
    return false;
  }
  failed = paths[1];
  return CommitWorkFile(works[1]);
}
}  // namespace

bool SnapFrame(const Frame& frame, const std::string& path) {
  if (frame.mode == FrameMode::Graphics)
    return WritePngIndexed(path, frame.pixels, GraphicsWidth, GraphicsHeight, frame.palette);
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  FrameToRgb(frame, rgb.data(), true, true);
  return WritePngRgb(path, rgb.data(), width, height);
}

bool SnapScreen(const std::string& path) {
  ScanOutFrame(Captured);
  return SnapFrame(Captured, path);
}

bool CaptureText(const std::string& pathWithoutExtension, std::string& failed) {
  std::string text, attributes;
  static const char hex[] = "0123456789abcdef";
  ScanOutFrame(Captured);
  for (int row = 0; row < TextRows; ++row) {
    for (int column = 0; column < TextColumns; ++column) {
      const TextCell& cell = Captured.cells[row * TextColumns + column];
      text += Cp437ToUtf8(cell.character);
      attributes += hex[cell.attribute >> 4];
      attributes += hex[cell.attribute & 15];
    }
    text += '\n';
    attributes += '\n';
  }
  return WriteBothOrNeither({pathWithoutExtension + ".txt", pathWithoutExtension + ".attr"}, {text, attributes}, failed);
}
