/*
 * Computes SHA-256 over bytes that may come in pieces of any size. StartSha256 must come first,
 * then any number of AddSha256 calls, then one FinishSha256; the state needs a new start before it
 * is used again. AddSha256 passes full 64-byte blocks to HashBlock and keeps the remainder in the
 * state, so how the input is cut does not change the digest.
 */
#include "hosts/common/sha256.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `count` must be 1 to 31: at 0 the left shift would be by 32, which is undefined. The calls here
// use 2 to 25.
uint32_t RotateRight(uint32_t value, int count) { return (value >> count) | (value << (32 - count)); }

void HashBlock(uint32_t h[8], const uint8_t* p) {
  uint32_t w[64];
  // Built byte by byte, high byte first, so neither the host's byte order nor the alignment of `p`
  // matters. Widening to uint32_t first keeps the shift by 24 out of the sign bit of an int.
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = hh + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                        RoundConstants[i] + w[i];
    const uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable is copied on before it is overwritten, and t1 and t2
    // already hold what the old values gave.
    hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  const uint32_t add[8] = {a, b, c, d, e, f, g, hh};
  for (int i = 0; i < 8; ++i) h[i] += add[i];
}
}  // namespace

void StartSha256(Sha256State& state) {
  static constexpr uint32_t Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state.hash, Initial, sizeof Initial);
  state.blockUsed = 0;
  state.length = 0;
}

void AddSha256(Sha256State& state, const void* bytes, size_t count) {
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  state.length += count;
  while (count > 0) {
    // Whole blocks are hashed in place only while nothing is buffered; otherwise bytes would be
    // taken out of order. 100 bytes hash 64 here and buffer 36; 30 more then fill the block with
    // 28 and leave 2.
    if (state.blockUsed == 0 && count >= 64) {
      HashBlock(state.hash, at);
      at += 64;
      count -= 64;
      continue;
    }
    const size_t take = count < 64 - state.blockUsed ? count : 64 - state.blockUsed;
    std::memcpy(state.block + state.blockUsed, at, take);
    state.blockUsed += take;
    at += take;
    count -= take;
    if (state.blockUsed == 64) {
      HashBlock(state.hash, state.block);
      state.blockUsed = 0;
    }
  }
}

std::string FinishSha256(Sha256State& state) {
  // Taken before the padding, which AddSha256 also counts into length.
  const uint64_t bits = state.length * 8;
  const uint8_t one = 0x80, zero = 0;
  // The 0x80 byte and zeros bring the block to 56, leaving 8 for the size: 3 bytes become 4, then
  // 52 zeros. Past 56, the zeros fill this block and run on into another.
  AddSha256(state, &one, 1);
  while (state.blockUsed != 56) AddSha256(state, &zero, 1);
  uint8_t size[8];
  for (int i = 0; i < 8; ++i) size[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // These 8 bytes complete the block, so the last HashBlock runs inside this call.
  AddSha256(state, size, 8);
  char hex[65];
  // Each call writes 8 digits and a NUL that the next one overwrites; the last NUL is the 65th
  // byte.
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 8 * i, 9, "%08x", static_cast<unsigned>(state.hash[i]));
  return hex;
}

std::string Sha256Hex(const std::string& bytes) {
  Sha256State state;
  StartSha256(state);
  AddSha256(state, bytes.data(), bytes.size());
  return FinishSha256(state);
}
