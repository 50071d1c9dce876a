/*
 * Blends two pixel rows by one weight: the SSE2 form works in groups of four and passes the
 * leftover pixels to the scalar loop, which does the whole row where SSE2 is missing.
 */
#include "hosts/sdl/sdl_blend.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void BlendRowScalar(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count) {
  for (size_t x = 0; x < count; ++x) out[x] = BlendPixel(a[x], b[x], weight);
}

#if defined(__SSE2__)
// Four pixels: their bytes widened to 16 bits, each a × keep + b × weight (at most 255 × 256, so
// no lane overflows), shifted back and narrowed; the top byte of each pixel from `a`.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  // Needs a weight within 0 to 256; at 256 keep is 0 and the colours of `b` come through
  // unchanged.
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i mix = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    // The shift must be the logical one: bytes 200 and 100 at weight 64 sum to 38400 + 6400 =
    // 44800, negative as a signed lane, yet must give 175.
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), keep),
                                                     _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), mix)), 8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), keep),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), mix)), 8);
    const __m128i blended = _mm_packus_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_and_si128(pa, top), _mm_andnot_si128(top, blended)));
  }
  // Zero to three pixels remain: for a count of 10, x stops at 8 and two are left.
  BlendRowScalar(a + x, b + x, weight, out + x, count - x);
}
#else
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count) {
  BlendRowScalar(a, b, weight, out, count);
}
#endif
