// The title screen and the course of one game, from level 1 to the high-score screen.
#pragma once

// Shows the title until Enter (true: play) or Escape (false: leave) is typed. Expects the
// screen faded out and leaves it so.
bool ShowTitle();
// Plays one game: five lives, the levels in order, each until its board is cleared or the
// lives are gone; ends on the high-score screen.
void PlayGame();
