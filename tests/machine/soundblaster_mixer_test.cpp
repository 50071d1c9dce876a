// The mixer: the card's voices and the speaker rendered in virtual time for the host and into
// a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "machine/internal.h"
#include "hosts/common/wav.h"
#include "machine/cpu.h"
#include "machine/hardware/mixer.h"
#include "machine/hardware/ports.h"
#include "soundblaster_fixture.h"
#include "tests/support/test_support.h"

namespace {
struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Starts from the highest byte, so the lowest address ends up least significant: EA 03 gives 3 x
// 256 + 234 = 1002. The cast to uint8_t keeps a byte above 7Fh from being sign-extended into the
// upper bits.
uint32_t Little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

Wav ReadWav(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  Wav wav;
  EXPECT_GE(bytes.size(), 44u);
  // EXPECT_GE does not end the function, so this return keeps the header reads below inside the
  // string.
  if (bytes.size() < 44) return wav;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Little(bytes, 4, 4), bytes.size() - 8);
  wav.channels = static_cast<uint16_t>(Little(bytes, 22, 2));
  wav.rate = Little(bytes, 24, 4);
  wav.bits = static_cast<uint16_t>(Little(bytes, 34, 2));
  const uint32_t dataBytes = Little(bytes, 40, 4);
  EXPECT_EQ(dataBytes, bytes.size() - 44);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.samples.push_back(static_cast<int16_t>(Little(bytes, at, 2)));
  return wav;
}

// The index of the first sample at or after t, which is also the number of samples before t: the
// product rounded up. At 48000 Hz, 1 us gives 0.048 and so 1. Whole seconds are multiplied apart
// to keep the nanosecond product small on long runs.
uint64_t SampleIndex(VirtualTime t, uint32_t rate) {
  return t / Seconds * rate + (t % Seconds * rate + Seconds - 1) / Seconds;
}

TEST_F(SoundBlasterTest, AVoiceLandsInTheWavFileAtItsVirtualTime) {
  const TempFolder folder;
  const std::string path = folder.path + "/run.wav";
  PowerOnWith({}, path);
  ASSERT_EQ(SetUpDriver(), 0);
  PassTime(50 * Milliseconds);
  Call(6, 0, PlaceVoice(156, std::vector<uint8_t>(1000, 192)));  // 0.1 s at half level
  const VirtualTime start = MachineTime();
  PassTime(250 * Milliseconds);
  const VirtualTime stop = MachineTime();
  FinishSound();

  const Wav wav = ReadWav(path);
  EXPECT_EQ(wav.rate, WavRate);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  ASSERT_EQ(wav.samples.size(), SampleIndex(stop, WavRate));
  const uint64_t first = SampleIndex(start, WavRate);
  const uint64_t end = SampleIndex(start + VoiceLength(156, 1000), WavRate);
  for (uint64_t n = 0; n < wav.samples.size(); ++n) {
    // 192 is 64 above the midpoint 128, half of the range; 0.8 x 0.5 x 32767 = 13106.8, cut to
    // 13106. The sample at end is already silent.
    const int16_t expected = n >= first && n < end ? 13106 : 0;  // 0.8 x 0.5 of full scale
    ASSERT_EQ(wav.samples[n], expected) << "sample " << n;
  }
}

TEST_F(SoundBlasterTest, TheSpeakerToneIsMixedAtItsFrequency) {
  const TempFolder folder;
  const std::string path = folder.path + "/tone.wav";
  PowerOnWith({}, path);
  WritePort(0x43, 0xB6);
  // The divisor goes in as two bytes, low then high: 1193 is 04A9h, so A9h and then 04h.
  WritePort(0x42, 1193 & 0xFF);  // 1193182 / 1193: about 1000 Hz
  WritePort(0x42, 1193 >> 8);
  WritePort(0x61, static_cast<uint8_t>(ReadPort(0x61) | 3));
  PassTime(500 * Milliseconds);
  WritePort(0x61, static_cast<uint8_t>(ReadPort(0x61) & ~3));
  PassTime(100 * Milliseconds);
  FinishSound();

  const Wav wav = ReadWav(path);
  int rises = 0;
  for (size_t n = 1; n < wav.samples.size(); ++n)
    if (wav.samples[n - 1] < 0 && wav.samples[n] > 0) ++rises;
  EXPECT_NEAR(rises, 500, 5) << "about 1000 periods a second for half a second";
  EXPECT_EQ(wav.samples.back(), 0) << "silent once the gate is closed";
}

// The callback gets just samples and a count, so what it collects is kept in a global, which the
// test clears before PowerOn.
std::vector<int16_t> HostReceived;
void CollectSamples(const int16_t* samples, size_t count) {
  HostReceived.insert(HostReceived.end(), samples, samples + count);
}

TEST_F(SoundBlasterTest, TheHostGetsSamplesAtItsOwnRateAsVirtualTimePasses) {
  StartTestMachine();
  HostInterface host = Host;
  host.audioRate = 48000;
  host.AudioSamples = CollectSamples;
  HostReceived.clear();
  PowerOn(host, TestMachineSettings());
  EXPECT_EQ(MixerRate(), 48000u);
  PassTime(1 * Seconds);
  EXPECT_NEAR(static_cast<double>(HostReceived.size()), 48000.0, 48.0)
      << "rendered within a mixer interval of the clock";
  // Up to about a millisecond (48 samples) may still be unrendered; stopping the mixer renders it,
  // so the total becomes exact.
  FinishSound();
  EXPECT_EQ(HostReceived.size(), 48000u);
  // Host is global, so the callback is taken out before another test runs.
  Host.audioRate = 0;
  Host.AudioSamples = nullptr;
}
}  // namespace
