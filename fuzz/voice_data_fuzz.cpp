// Creative Voice data of any content, played by the card's driver: once from the heap and once
// ending at the last byte of the PC's memory, with the mixer rendering. The first input byte
// picks where playback is stopped (or that the voice plays to its end).
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/sound/sound.h"
#include "machine/hardware/clock.h"
#include "machine/memory.h"
#include "machine/hardware/soundblaster.h"
#include "runtime/heap.h"

namespace {
constexpr size_t LargestVoice = 0xFFF0;
constexpr VirtualTime LongestMix = 100 * Milliseconds;
constexpr int Probes = 64;

uint8_t* Status = nullptr;

// The game's driver call, on a block that holds the driver image.
uint16_t CallDriver(uint16_t function, const void* address = nullptr, uint16_t number = 0) {
  return CallVoiceDriver(function, number, address);
}

void PlayFrom(const uint8_t* voice, uint8_t stopAfter) {
  CallDriver(6, voice);
  const VirtualTime start = MachineTime();
  const VirtualTime end = VoiceEndTime();
  if (end < start) FuzzFail("a voice ends before it starts");
  if (VoicePlaying() != (PeekWord(LinearAddress(FarAddressOf(Status))) != 0))
    FuzzFail("the status word disagrees with the card");
  for (int probe = 0; probe <= Probes; ++probe) {
    const float sample = VoiceSampleAt(start + (end - start) / Probes * probe);
    if (!(sample >= -1.0f && sample <= 1.0f)) FuzzFail("a sample outside -1 to 1");
  }
  const VirtualTime length = end - start;
  if (stopAfter < 128) {
    PassTime(std::min<VirtualTime>(length / 128 * stopAfter, LongestMix));
    CallDriver(8);
  } else if (length <= LongestMix) {
    PassTime(length + Milliseconds);
    if (VoicePlaying() || PeekWord(LinearAddress(FarAddressOf(Status))) != 0)
      FuzzFail("the voice did not end");
  } else {
    PassTime(LongestMix);
  }
}

void PlayOneVoice(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t stopAfter = data[0];
  ++data;
  --size;
  if (size > LargestVoice) size = LargestVoice;
  VoiceDriverBlock = GetMem(VoiceDriverImageSize);
  BuildVoiceDriverImage(VoiceDriverBlock);
  Status = GetMem(2);
  CallDriver(1, nullptr, 0x220);
  CallDriver(2, nullptr, 7);
  if (CallDriver(3) != 0) FuzzFail("the card does not answer");
  CallDriver(5, Status);

  uint8_t* voice = GetMem(static_cast<uint32_t>(size) + 1);
  std::memcpy(voice, data, size);
  voice[size] = 0;
  PlayFrom(voice, stopAfter);
  if (size > 0) {  // an empty voice has no last byte (one past the PC's memory has no far address)
    uint8_t* top = Memory + MemorySize - size;
    std::memcpy(top, data, size);
    PlayFrom(top, stopAfter);
  }
  CallDriver(9);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzAudioRate = 8000;
  FuzzExpectEnd(FuzzRun(PlayOneVoice, data, size), {}, "");
  return 0;
}
