// The game's start-up and shutdown: the delay factor from the command line, the start-up
// checks, the loading screen, the title/game loop and the credit lines at the end. The
// game-wide state it sets up lives below it, in game/state.
#pragma once
#include <cstdint>

#include "game/state/game_state.h"

// Sets DelayFactor from the first command-line parameter; a parameter that is not a number
// writes the usage and ends the program with exit code 1.
void ReadDelayOption();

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
