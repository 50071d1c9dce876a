// SHA-256 (FIPS 180-4), taken in pieces: the film's digests and the demos' manifest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256State {
  uint32_t hash[8];
  uint8_t block[64];
  size_t blockUsed = 0;
  uint64_t length = 0;  // bytes taken so far
};

void StartSha256(Sha256State& state);
void AddSha256(Sha256State& state, const void* bytes, size_t count);
// The digest as 64 lower-case hex digits; the state is used up.
std::string FinishSha256(Sha256State& state);

std::string Sha256Hex(const std::string& bytes);
