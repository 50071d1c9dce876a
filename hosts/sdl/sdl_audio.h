// The window host's sound (sdl_audio.cpp).
#pragma once
#include <cstddef>

#include "machine/seam.h"

// The audio device: sets the host's rate and sample sink. SDL's sound system and the device
// start at the first sound; where no sound can be played the game goes on silently, which
// `sayWhenSilent` says in one line. The sound goes out at the volume of PC_VOLUME.
void OpenSdlAudio(HostInterface& host, bool sayWhenSilent = true);
void CloseSdlAudio();
// Sound stops while the window pauses the PC, and goes on after.
void PauseSdlAudio(bool paused);
// The window's volume keys: the volume changed by `change` percent points, kept within 0 to
// 100 (the new volume returned); SdlVolume is the volume now.
constexpr int VolumeStep = 10;
int ChangeSdlVolume(int change);
int SdlVolume();
// Hands the sound gathered since the last flush to the device: before the host sleeps.
void FlushSdlAudio();
// The samples waiting for the device.
size_t SdlAudioQueued();
// Whether the device is open: it sleeps until the first sound and after a long silence.
bool SdlAudioAwake();
