/*
 * Gives each sound test a fresh machine and a current folder with a driver file, and puts the
 * previous folder back afterwards.
 */
#include "sound_fixture.h"

#include <filesystem>

#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "machine/hardware/soundblaster.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

void SoundTest::SetUp() {
  StartTestMachine();
  previousFolder = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  WriteDriverFile();
  ExitProc = nullptr;
  SoundOn = 1;
  SoundCardPresent = 0;
}

void SoundTest::TearDown() {
  std::filesystem::current_path(previousFolder);
  ExitProc = nullptr;
}

void SoundTest::PowerOnWithCard(bool present, uint16_t port, uint8_t irq, uint32_t heapBytes) {
  StartTestMachine(heapBytes);
  MachineSettings settings = TestMachineSettings(heapBytes);
  settings.soundBlaster = present;
  settings.soundBlasterPort = port;
  settings.soundBlasterIrq = irq;
  // StartTestMachine has set up the host, which is kept for this second power-on; only the card
  // settings differ.
  const HostInterface host = Host;
  PowerOn(host, settings);
}

void SoundTest::WriteDriverFile() {
  std::string bytes(VoiceDriverImageSize, '\0');
  BuildVoiceDriverImage(reinterpret_cast<uint8_t*>(bytes.data()));
  WriteDriverFile(bytes);
}

void SoundTest::WriteDriverFile(const std::string& bytes) { WriteFileBytes("CT-VOICE.DRV", bytes); }

void SoundTest::RunExitChain() {
  while (ExitProc) {
    // The link is cleared before the step runs, so a step that restores an earlier link continues
    // the loop and any other step ends it.
    ExitProcedure step = ExitProc;
    ExitProc = nullptr;
    step();
  }
}

VirtualTime EffectLength(uint8_t effect) {
  const uint8_t* file = EffectFile(static_cast<Effect>(effect));
  // The stored length includes two bytes that are not samples: 695 means 693.
  const uint32_t samples = (file[27] | file[28] << 8 | file[29] << 16) - 2u;
  return static_cast<VirtualTime>(samples) * (256 - file[30]) * Microseconds;
}
