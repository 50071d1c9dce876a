// The stopwatch on the BIOS timer tick count, shared by both programs, and the game's two play
// times.
#pragma once
#include <cstdint>

#include "common/real48.h"

extern int32_t StartTicks;    // BIOS tick count when the stopwatch was started
extern int32_t ElapsedTicks;  // ticks from the start to the stop
extern Real48 LevelTime;      // seconds of play on the current level, over all its lives
extern Real48 TotalTime;      // seconds of play of the levels completed in this game

// The BIOS tick count at 0040:006C as one consistent 32-bit value.
int32_t ReadBiosTicks();
// Waits for the next tick of the BIOS count, then takes it as StartTicks.
void StartStopwatch();
// ElapsedTicks := the current count minus StartTicks; a span across midnight (when the BIOS
// count restarts from 0) is corrected by one day of ticks.
void StopStopwatch();
// ElapsedTicks in seconds, truncated to whole tenths.
Real48 ElapsedSeconds();
