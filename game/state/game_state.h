// The game-wide state that play, the scores and the shell share: the delay factor and the
// pacing periods derived from it, the game's palettes and the colour ramp of its texts. Below
// the shell, so that the units under it need not include the top of the program.
#pragma once
#include <cstdint>

#include "common/real48.h"
#include "game/graphics/palette.h"

// Speed multiplier from the command line, 1.0 without a parameter; larger means slower.
extern Real48 DelayFactor;
// Play-loop passes between two moves of a sentry, of a shot, of the marker (DerivePeriods).
extern int16_t SentryPeriod;
extern int16_t ShotPeriod;
extern int16_t PlayerPeriod;

// The colour ramp of the texts on the game's screens.
constexpr uint8_t TextRampFirst = 244;
constexpr uint8_t TextRampLast = 249;

extern Palette GamePalette;      // the title picture's palette, read back at start-up
extern Palette DarkPalette;      // all black: start or end of every fade
extern Palette FadeWorkPalette;  // the running palette of a fade

// Each period is DelayFactor times its constant (100, 30, 150), rounded with halves away from
// zero. A result below 1 takes the period's replacement (100, 30, 150); one above 32767 is
// taken as 32767.
void DerivePeriods();
