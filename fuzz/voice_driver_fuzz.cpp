// CT-VOICE.DRV of any content: the sound start-up loads and sets it up, the six effects are
// played through it, and the exit chain closes it, as at the end of the game.
#include "fuzz/fuzz_support.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/hardware/clock.h"
#include "runtime/system.h"

namespace {
void StartAndStopSound(const uint8_t* data, size_t size) {
  FuzzWriteFile(VoiceDriverFileName, data, size);
  InitSound();
  PlaceEffects();
  for (uint8_t effect = EffectDeath; effect <= EffectLife; ++effect) {
    PlayEffect(static_cast<Effect>(effect));
    PassTime(20 * Milliseconds);
    PlayEffectIfIdle(static_cast<Effect>(effect));
  }
  PassTime(2 * Seconds);
  if (SoundCardPresent && *VoiceStatus != 0) FuzzFail("a voice still plays two seconds after the last");
  Halt(0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 0: the orderly end; 1: FatalError (a driver that does not fit its block).
  const int end = FuzzRun(StartAndStopSound, data, size);
  if (end == 0 && size > VoiceDriverBlockSize) FuzzFail("a driver larger than its block was taken");
  FuzzExpectEnd(end, {0, 1}, VoiceDriverFileName);
  return 0;
}
