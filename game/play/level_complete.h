// The screen after a cleared level: level number, level time, total time and average.
#pragma once
#include <cstdint>

// Adds LevelTime to TotalTime and shows the screen until a key is pressed once it waits for one
// (WaitForKeyPress); the display is faded to black again on return.
void ShowLevelComplete(uint16_t level);
