// The play loop: one life as a busy loop of passes. Shots, sentries and the marker move on the
// passes whose number is a multiple of their period; every pass also takes at most one typed
// character (S toggles the sound), tests the shots against the marker and steers the marker
// from the arrow-key flags.
#pragma once
#include <cstdint>

// Passes the shield still lasts; active while not 0. Zeroed when a game starts, and it
// carries over into the next life and level.
extern int32_t ShieldCountdown;
// A shot reached the marker while no shield was active; false at the start of every life.
extern bool PlayerHit;

// The loop's own state, for one life.
extern int32_t PassCounter;  // 0 at the start; after 100000 it starts again from 0
extern uint8_t NextShot;     // the sentry whose shot moves next, 1 to 4
extern uint8_t NextSentry;   // the sentry that moves next, 1 to 4

// Plays one life: StartPlayLoop, PlayPass until it says the life is over, EndPlayLoop.
void PlayLife();
// Resets the loop's state, derives the periods afresh (ending a speed bonus) and starts the
// stopwatch.
void StartPlayLoop();
// One pass of the loop; true when the life ends after it (Escape held, nothing left to clear,
// or the marker hit).
bool PlayPass();
// Adds the life's time to LevelTime, takes the lives that Escape or a hit cost, shows the
// death sequence after a hit, fades the screen to black and empties the keyboard buffer.
void EndPlayLoop();
