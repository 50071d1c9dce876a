#include "game/sound/effects.h"

#include <cstring>

#include "game/sound/effect_data.h"
#include "game/sound/sound.h"
#include "machine/memory.h"

uint8_t SoundOn = 1;

namespace {
// The voice files follow the status word in the program's data, 16 bytes in.
constexpr uint32_t EffectsOffset = 16;
// The first data block of a voice file, which the driver plays.
constexpr uint32_t FirstDataBlock = 26;
static_assert(EffectsOffset + EffectFilesSize <= ProgramDataSize);

void PlayEffectVoice(Effect effect) { PlayVoice(EffectFile(effect) + FirstDataBlock); }
}  // namespace

const uint8_t* EffectFile(Effect effect) {
  return SoundDataArea() + EffectsOffset + EffectFileOffsets[effect];
}

uint32_t EffectFileSize(Effect effect) {
  return EffectFileOffsets[effect + 1] - EffectFileOffsets[effect];
}

void PlaceEffects() {
  std::memcpy(SoundDataArea() + EffectsOffset, EffectFiles, EffectFilesSize);
}

void PlayEffect(Effect effect) {
  if (SoundCardPresent == 0 || SoundOn == 0) return;
  if (*VoiceStatus != 0) StopVoice();
  PlayEffectVoice(effect);
}

void PlayEffectIfIdle(Effect effect) {
  if (SoundCardPresent == 0 || SoundOn == 0 || *VoiceStatus != 0) return;
  PlayEffectVoice(effect);
}
