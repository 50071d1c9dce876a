// The six sound effects, built-in voice recordings played through the voice driver, and the
// player's switch that silences them.
#pragma once
#include <cstdint>

enum Effect : uint8_t { EffectDeath, EffectClear, EffectFire, EffectShield, EffectSpeed, EffectLife };

// 1 at program start; S during play toggles it. While 0 no new effect starts.
extern uint8_t SoundOn;

// Stops a voice still playing and plays the effect (with a card present and SoundOn set).
void PlayEffect(Effect effect);
// Plays the effect only when no voice is playing (with a card present and SoundOn set).
void PlayEffectIfIdle(Effect effect);

// The effect's Creative Voice File inside the machine's memory, and its size in bytes.
const uint8_t* EffectFile(Effect effect);
uint32_t EffectFileSize(Effect effect);
// The effects' start step, after InitSound: copies the six files into the program's data in
// memory.
void PlaceEffects();
