// The 256 colour registers of the VGA: loading, reading back, black, and the fade.
#pragma once
#include <cstdint>

constexpr uint16_t PaletteBytes = 768;

// 256 entries in colour order, red, green, blue, each 0..63.
struct Palette {
  uint8_t bytes[PaletteBytes] = {};
};

// Waits for a vertical retrace, then loads all 256 registers (ports 3C8h, 3C9h).
void SetPalette(const Palette& palette);
// Reads all 256 registers (int 10h 1017h).
void GetPalette(Palette& palette);
void BlackPalette(Palette& palette);
// Fades the registers from `from` to `to`, one step of every component per vertical retrace,
// with `work` as the running palette; returns when the registers hold `to`.
void FadePalette(const Palette& from, const Palette& to, Palette& work);
