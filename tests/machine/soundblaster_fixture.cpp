/*
 * Builds the machine the sound tests run on and drives the voice driver through far calls, as a
 * program would. PowerOnWith must come first, as it allocates the driver image and status word
 * that Call and SetUpDriver use; SetUpDriver then readies the driver for voices from PlaceVoice.
 */
#include "soundblaster_fixture.h"

#include "machine/cpu.h"
#include "machine/dos/heap.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "hosts/common/wav.h"
#include "machine/hardware/soundblaster.h"
#include "tests/support/test_support.h"

void SoundBlasterTest::TearDown() {
  CloseWav();
}

void SoundBlasterTest::PowerOnWith(CardSetting card, const std::string& audio) {
  StartTestMachine();
  MachineSettings settings = TestMachineSettings();
  settings.soundBlaster = card.present;
  settings.soundBlasterPort = card.port;
  settings.soundBlasterIrq = card.irq;
  HostInterface host = Host;
  if (!audio.empty()) {
    ASSERT_TRUE(OpenWav(audio, WavRate));
    host.audioRate = WavRate;
    host.AudioSamples = WriteWavSamples;
  }
  PowerOn(host, settings);
  driver = HeapAllocate(VoiceDriverImageSize);
  BuildVoiceDriverImage(driver);
  status = HeapAllocate(2);
  // Starts nonzero, so that a zero found later is known to have been written.
  PokeWord(LinearAddress(FarAddressOf(status)), 0x1234);
}

uint16_t SoundBlasterTest::Call(uint16_t function, uint16_t number, const uint8_t* address) {
  Registers registers;
  registers.bx = function;
  registers.ax = number;
  if (address) {
    registers.es = FarAddressOf(address).segment;
    registers.di = FarAddressOf(address).offset;
  }
  CallFar(FarAddressOf(driver), registers);
  return registers.ax;
}

uint16_t SoundBlasterTest::SetUpDriver(uint16_t port, uint16_t irq) {
  Call(1, port);
  Call(2, irq);
  const uint16_t answer = Call(3);
  Call(5, 0, status);
  return answer;
}

uint8_t* SoundBlasterTest::PlaceVoice(uint8_t timeConstant, const std::vector<uint8_t>& samples) {
  // The length counts the time constant and the byte after it as well as the samples, but not the
  // four header bytes. For 1000 samples it is 1002, stored as EA 03 00, and 1007 bytes are
  // allocated: 4 + 1002 + the end block's zero.
  const uint32_t length = static_cast<uint32_t>(samples.size()) + 2;
  uint8_t* block = HeapAllocate(length + 5);
  block[0] = 1;
  block[1] = static_cast<uint8_t>(length);
  block[2] = static_cast<uint8_t>(length >> 8);
  block[3] = static_cast<uint8_t>(length >> 16);
  block[4] = timeConstant;
  block[5] = 0;
  for (size_t i = 0; i < samples.size(); ++i) block[6 + i] = samples[i];
  block[6 + samples.size()] = 0;
  return block;
}

void SoundBlasterTest::FinishSound() {
  StopMixer();
  CloseWav();
}
