// The game's start-up and shutdown: the delay factor from the command line and the pacing
// periods derived from it, the game's palettes, the start-up checks, the loading screen, the
// title/game loop and the credit lines at the end.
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

// Sets DelayFactor from the first command-line parameter; a parameter that is not a number
// writes the usage and ends the program with exit code 1.
void ReadDelayOption();
// Each period is DelayFactor times its constant (100, 30, 150), rounded with halves away from
// zero. A result below 1 takes the period's replacement (100, 30, 150); one above 32767 is
// taken as 32767.
void DerivePeriods();

// The steps of the main program between the units' start steps and the end: text screen,
// VGA refusal, delay option, random seed, loading screen, palettes, the title/game loop, text
// mode and the credit lines.
void RunZanbrel();

// Ends the program with exit code 1 unless a VGA card is found.
void RefuseWithoutVga();
// Seeds the random generator from the DOS time of day: low half hours * 256 + minutes, high
// half seconds * 256 + hundredths.
void SeedRandomFromClock();
// Mode 13h, the title picture with its palette, the loading screen and the sprite set; then
// GamePalette from the registers, the screen blacked out and the VirtualScreen allocated.
void LoadGameGraphics();
// Text mode and the two credit lines.
void WriteCredits();
