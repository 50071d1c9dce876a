// The window's blend of two rows of pixels: each colour byte (a × (256 − w) + b × w) / 256
// rounded down, the top byte kept from the upper row; the vector form the same bytes as the
// scalar one for every weight, length and place in memory.
#ifdef HAVE_SDL_HOST
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "hosts/sdl/sdl_blend.h"

namespace {

// The blend of one pixel, byte by byte, as the filter defines it.
uint32_t BlendByBytes(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t upper = (a >> shift) & 0xFF, lower = (b >> shift) & 0xFF;
    out |= ((upper * (256 - weight) + lower * weight) / 256) << shift;
  }
  return out;
}

TEST(SdlBlend, APixelIsEachColourByteMixedByTheWeight) {
  struct Case {
    uint32_t a, b, weight, blended;
  };
  const Case cases[] = {
      {0x00000000u, 0x00FFFFFFu, 128, 0x007F7F7Fu},  // halfway rounds down
      {0xFF102030u, 0x00F0E0D0u, 0, 0xFF102030u},    // no weight: the upper pixel, its top byte too
      {0x12102030u, 0xFFF0E0D0u, 256, 0x12F0E0D0u},  // all the weight: the lower pixel's colours
      {0x00FF0000u, 0x000000FFu, 64, 0x00BF003Fu},
      {0x00FFFFFFu, 0x00FFFFFFu, 255, 0x00FFFFFFu},  // white stays white at every weight
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendPixel(c.a, c.b, c.weight), c.blended) << std::hex << c.a << " " << c.b << " " << std::dec << c.weight;
    EXPECT_EQ(BlendByBytes(c.a, c.b, c.weight), c.blended);
  }
}

TEST(SdlBlend, TheVectorRowIsTheScalarRowByteForByte) {
  std::mt19937 random(38);
  constexpr size_t Longest = 1930;  // a row of a window 1920 wide, and the tails of every length
  std::vector<uint32_t> a(Longest + 3), b(Longest + 3);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = random();
    b[i] = random();
  }
  // The bytes at their ends, where a sum could overflow or a rounding slip.
  a[0] = 0xFFFFFFFFu, b[0] = 0xFFFFFFFFu, a[1] = 0, b[1] = 0xFFFFFFFFu, a[2] = 0xFFFFFFFFu, b[2] = 0;
  for (uint32_t weight = 0; weight <= 256; ++weight) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{17}, Longest}) {
      for (size_t offset = 0; offset < 3; ++offset) {  // rows that start anywhere in a vector
        std::vector<uint32_t> vector(count + 1, 0xA5A5A5A5u), scalar(count + 1, 0xA5A5A5A5u);
        BlendRow(a.data() + offset, b.data() + offset, weight, vector.data(), count);
        BlendRowScalar(a.data() + offset, b.data() + offset, weight, scalar.data(), count);
        ASSERT_EQ(vector, scalar) << "weight " << weight << ", " << count << " pixels from " << offset;
        EXPECT_EQ(vector[count], 0xA5A5A5A5u) << "nothing written past the row";
        for (size_t x = 0; x < count; x += 97)
          ASSERT_EQ(scalar[x], BlendByBytes(a[offset + x], b[offset + x], weight)) << "weight " << weight;
      }
    }
  }
}

}  // namespace
#endif
