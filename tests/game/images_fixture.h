// Picture and sprite-group files made up byte by byte, in a fresh folder that is the current
// directory of the PC, for the picture reader tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "graphics_fixture.h"
#include "runtime/heap.h"
#include "tests/support/test_support.h"

inline std::string LittleEndian(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
  return text;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// A palette whose entry bytes run 1, 2, ..., wrapping at 64.
inline std::string PaletteBytesOf(int seed) {
  std::string palette;
  for (int i = 0; i < PaletteBytes; ++i) palette += static_cast<char>((seed + i) % 64);
  return palette;
}

// The identification field of the header: a length byte and 12 characters.
inline std::string Identification(const std::string& text) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(13, '\0');
  return field;
}

struct PictureRecord {
  uint16_t width = 0, height = 0;
  bool packed = false;
  std::string palette;  // 768 bytes, or empty for none
  std::string data;     // plain pixels or packed codes
  std::string identification = Identification("SQU");
  std::string unread = std::string(9, '\0');  // header bytes 8 to 16
  int64_t length = -1;  // record length in the header; -1: the true length

  std::string Bytes() const {
    const uint32_t size = static_cast<uint32_t>(23 + palette.size() + data.size());
    std::string header = LittleEndian(length < 0 ? size : static_cast<uint32_t>(length), 4);
    header += identification.substr(0, 4);
    header += unread;
    header += packed ? '+' : '-';
    header += palette.empty() ? '-' : '+';
    header += LittleEndian(width, 2) + LittleEndian(height, 2);
    return header + palette + data;
  }
};

// Plain pixels 1, 2, 3, ... (wrapping below 256, never 0) starting at `first`.
inline std::string CountingPixels(size_t count, int first = 1) {
  std::string pixels;
  for (size_t i = 0; i < count; ++i) pixels += static_cast<char>(1 + (first - 1 + i) % 255);
  return pixels;
}

inline std::string SpritePixels(const Sprite& sprite) {
  return std::string(reinterpret_cast<const char*>(sprite.Pixels),
                     static_cast<size_t>(sprite.Width) * sprite.Height);
}

inline std::string PaletteText(const Palette& palette) {
  return std::string(reinterpret_cast<const char*>(palette.bytes), PaletteBytes);
}

class ImagesTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    previous = std::filesystem::current_path();
    folder = temp.path;
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    WriteFileBytes(folder + "/" + name, bytes);
  }
  // Leaves exactly `bytes` (a multiple of 8, the heap's unit) as the largest free block.
  static void LeaveFree(uint32_t bytes) {
    GetMem(MaxAvail() - bytes);
    ASSERT_EQ(MaxAvail(), bytes);
  }
  std::filesystem::path previous;
  TempFolder temp;
  std::string folder;
};
