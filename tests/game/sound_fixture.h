// A powered-on PC in a temporary current folder that holds the voice driver file, with the
// card set up as a test asks; InitSound is left to the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/hardware/clock.h"
#include "tests/support/test_support.h"

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Powers the machine on again with this card (present, port, IRQ) and this much heap.
  static void PowerOnWithCard(bool present, uint16_t port = 0x220, uint8_t irq = 7,
                              uint32_t heapBytes = 400 * 1024);
  // Writes CT-VOICE.DRV into the current folder: the driver image, or the given bytes.
  static void WriteDriverFile();
  static void WriteDriverFile(const std::string& bytes);
  // Runs the exit chain as Halt does, without ending the process.
  static void RunExitChain();

  TempFolder temp;
  std::string folder = temp.path;

 private:
  std::string previousFolder;
};

// How long an effect's samples last: (256 - TC) microseconds each.
VirtualTime EffectLength(uint8_t effect);
