#include "hosts/libretro/core_state.h"

#include <cstring>

#include "hosts/common/sha256.h"
#include "hosts/common/go_bat.h"

namespace {
constexpr char Magic[] = "ZANBREL-STATE\0\1";
constexpr size_t MagicBytes = 15;
constexpr size_t DigestBytes = 32;
constexpr size_t KeyBytes = 8 + 8 + 2 + 1;
constexpr uint32_t HundredthsPerDay = 8640000;
constexpr uint16_t LargestKey = KeyPause;

void PutNumber(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string RawSha256(const std::string& bytes) {
  Sha256State digest;
  StartSha256(digest);
  AddSha256(digest, bytes.data(), bytes.size());
  const std::string hex = FinishSha256(digest);
  std::string raw;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return raw;
}

// Reads numbers from the bytes, never past their end.
struct Reader {
  const uint8_t* at;
  size_t left;
  bool failed = false;
  uint64_t Number(int bytes) {
    if (left < static_cast<size_t>(bytes)) {
      failed = true;
      left = 0;
      return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
    at += bytes;
    left -= static_cast<size_t>(bytes);
    return value;
  }
  std::string Bytes(size_t count) {
    if (left < count) {
      failed = true;
      left = 0;
      return "";
    }
    std::string text(reinterpret_cast<const char*>(at), count);
    at += count;
    left -= count;
    return text;
  }
};

// A factor as Go.Bat's line gives it: digits with at most one point.
bool SoundFactor(const std::string& factor) {
  if (factor.empty()) return true;
  return GoBatGameFactor("Zanbrel.Exe " + factor) == factor;
}
}  // namespace

bool WriteCoreState(const CoreState& state, std::string& bytes) {
  std::string body;
  body.push_back(static_cast<char>(state.plan.program));
  body.push_back(static_cast<char>(state.plan.factor.size()));
  body += state.plan.factor;
  PutNumber(body, state.plan.clockHundredths, 4);
  body += state.dataDigest;
  body += state.tableDigest;
  PutNumber(body, state.turn, 8);
  PutNumber(body, state.keys.size(), 4);
  for (const CoreKeyEvent& key : state.keys) {
    PutNumber(body, key.turn, 8);
    PutNumber(body, key.time, 8);
    PutNumber(body, key.key, 2);
    body.push_back(key.down ? 1 : 0);
  }
  bytes.assign(Magic, MagicBytes);
  PutNumber(bytes, body.size(), 4);
  bytes += body;
  bytes += RawSha256(bytes);
  return bytes.size() <= StateBytes && state.plan.factor.size() < 256;
}

bool ReadCoreState(const void* data, size_t size, CoreState& state, std::string& reason) {
  Reader read{static_cast<const uint8_t*>(data), size};
  if (size > StateBytes || read.Bytes(MagicBytes) != std::string(Magic, MagicBytes)) {
    reason = "not a save state of this core";
    return false;
  }
  const uint64_t length = read.Number(4);
  if (read.failed || length > read.left || read.left - length < DigestBytes) {
    reason = "the save state is cut short";
    return false;
  }
  const std::string whole(static_cast<const char*>(data), MagicBytes + 4 + length);
  Reader end{static_cast<const uint8_t*>(data) + whole.size(), size - whole.size()};
  if (end.Bytes(DigestBytes) != RawSha256(whole)) {
    reason = "the save state is damaged";
    return false;
  }
  for (size_t i = 0; i < end.left; ++i)
    if (end.at[i] != 0) {
      reason = "the save state is damaged";
      return false;
    }
  read.left = length;
  CoreState got;
  const uint64_t program = read.Number(1);
  got.plan.program = static_cast<CoreProgram>(program);
  got.plan.factor = read.Bytes(read.Number(1));
  got.plan.clockHundredths = static_cast<uint32_t>(read.Number(4));
  got.dataDigest = read.Bytes(DigestBytes);
  got.tableDigest = read.Bytes(DigestBytes);
  got.turn = read.Number(8);
  const uint64_t count = read.Number(4);
  bool sound = !read.failed && program <= 1 && SoundFactor(got.plan.factor) &&
               got.plan.clockHundredths < HundredthsPerDay && got.turn > 0 && count * KeyBytes == read.left;
  uint64_t lastTurn = 0;
  VirtualTime lastTime = 0;
  for (uint64_t i = 0; sound && i < count; ++i) {
    CoreKeyEvent key;
    key.turn = read.Number(8);
    key.time = read.Number(8);
    key.key = static_cast<uint16_t>(read.Number(2));
    const uint64_t down = read.Number(1);
    key.down = down == 1;
    sound = !read.failed && down <= 1 && key.key != 0 && key.key <= LargestKey && key.turn >= lastTurn &&
            key.turn < got.turn && key.time >= lastTime;
    lastTurn = key.turn;
    lastTime = key.time;
    got.keys.push_back(key);
  }
  if (!sound || read.left != 0) {
    reason = "the save state holds what no run of this core gives";
    return false;
  }
  state = std::move(got);
  return true;
}
