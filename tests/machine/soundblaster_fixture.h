// A powered-on machine with a Sound Blaster set up as a test asks, the voice driver image in
// its memory, and helpers to call the driver and build voice data.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/hardware/clock.h"
#include "machine/memory.h"

struct CardSetting {
  bool present = true;
  uint16_t port = 0x220;
  uint8_t irq = 7;
};

class SoundBlasterTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Powers on with the card (and PC_AUDIO as given), then loads the driver image.
  void PowerOnWith(CardSetting card, const std::string& audio = "");
  // Far-calls the driver block: function in BX, number in AX, address in ES:DI; returns AX.
  uint16_t Call(uint16_t function, uint16_t number = 0, const uint8_t* address = nullptr);
  // SetBaseAddress, SetInterruptNumber, InitDriver, SetStatusAddress: InitDriver's answer.
  uint16_t SetUpDriver(uint16_t port = 0x220, uint16_t irq = 7);
  // A data block of type 1 with the samples at the time constant, then the end block.
  uint8_t* PlaceVoice(uint8_t timeConstant, const std::vector<uint8_t>& samples);
  // The end of the run: the mixer renders what is left and the WAV file is closed.
  void FinishSound();
  uint16_t Status() const { return PeekWord(LinearAddress(FarAddressOf(status))); }

  uint8_t* driver = nullptr;
  uint8_t* status = nullptr;
};

// Nanoseconds that `count` samples at time constant `tc` last: (256 - tc) microseconds each.
inline VirtualTime VoiceLength(uint8_t tc, uint32_t count) {
  return static_cast<VirtualTime>(count) * (256 - tc) * Microseconds;
}
