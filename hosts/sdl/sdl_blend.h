// The sharp and smooth filters' blend of two pixels of 32 bits: each colour byte of `b` mixed
// into `a`'s by `weight` (of 256), (a × (256 − weight) + b × weight) / 256 rounded down, the
// top byte (alpha, or unused) kept from `a`. The rows in vector code where the machine has it
// (SSE2 on x86-64); the scalar form gives the same bytes everywhere.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t BlendPixel(uint32_t a, uint32_t b, uint32_t weight);
// `count` pixels of `out` from those of `a` and `b`, one weight for all.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count);
// The same, a pixel at a time, on every machine.
void BlendRowScalar(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count);
