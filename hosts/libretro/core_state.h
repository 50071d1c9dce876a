// The core's save state: what replays the run under way to the turn it was saved at. The
// program, its factor and the clock at power-on, the digest of the game's data and of the
// high-score table the program started with, the turn, and every key given so far with its turn
// and virtual time. A state takes at most StateBytes (the frontend is told that size; the rest
// is zeros), ends in a SHA-256 of what comes before it, and is read back only whole and sound.
//
//   "ZANBREL-STATE" 0 1         magic and format version (15 bytes)
//   u32 length of what follows up to the digest
//   u8 program, u8 factor length, factor, u32 clock hundredths
//   32 bytes data digest, 32 bytes table digest
//   u64 turn, u32 key count, then per key: u64 turn, u64 time, u16 key, u8 down
//   32 bytes SHA-256 of everything before
// Numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/libretro/core_pc.h"

constexpr size_t StateBytes = 1 << 20;

struct CoreState {
  CorePlan plan;
  std::string dataDigest;   // 32 raw bytes
  std::string tableDigest;  // 32 raw bytes
  uint64_t turn = 0;
  std::vector<CoreKeyEvent> keys;
};

// The state as bytes; false when it does not fit in StateBytes.
bool WriteCoreState(const CoreState& state, std::string& bytes);
// A state from bytes (of any length up to StateBytes, zeros after it allowed); false with the
// reason when they are no state of this core's format or not a sound one.
bool ReadCoreState(const void* bytes, size_t size, CoreState& state, std::string& reason);
