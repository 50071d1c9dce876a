// The sharp and smooth filters' blend of two pixels of 32 bits: each colour byte of `b` mixed
// into `a`'s by `weight` (of 256), (a × (256 − weight) + b × weight) / 256 rounded down, the
// top byte (alpha, or unused) kept from `a`. The rows in vector code where the machine has it
// (SSE2 on x86-64); the scalar form gives the same bytes everywhere.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint32_t BlendPixel(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return (a & 0xFF000000u) | redBlue | green;
}
// `count` pixels of `out` from those of `a` and `b`, one weight for all.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count);
// The same, a pixel at a time, on every machine.
void BlendRowScalar(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count);
