// The frontend's input as PC keys: the RetroPad's d-pad, buttons and left stick as the window
// maps a gamepad (hosts/sdl/sdl_gamepad.cpp, by the buttons' places: the RetroPad's B is the
// pad's bottom button, SDL's A), and the keyboard's keys from the frontend's keyboard callback
// for typing a name. A PC key stays down while anything holds it.
#pragma once
#include <vector>

#include <libretro.h>

#include "hosts/libretro/core_pc.h"

// The RetroPad's buttons as the frontend's menus name them, with what each does.
void DescribeCoreInput(retro_environment_t environment);
// The keys pressed and let go since the last turn: the RetroPad read through `state`, and the
// keyboard's keys the callback gathered; then each key the PC holds otherwise than the frontend
// does (after a state's load) is brought to the frontend's.
void GatherCoreInput(retro_input_state_t state, std::vector<CoreKey>& keys);
// The frontend's keyboard callback.
void RETRO_CALLCONV CoreKeyboardEvent(bool down, unsigned keycode, uint32_t character, uint16_t modifiers);
// The PC's keys as a run's keys so far leave them; what the frontend holds stays as it is. A
// fresh run (no keys yet) takes what is held as known, so that it gets no press it did not see
// made.
void SetPcKeysDown(const std::vector<JournalKey>& given);
