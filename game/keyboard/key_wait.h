// The wait of the screens between the levels and at the end of a game for the player's key:
// what was typed before the screen's wait began (the repeats of an arrow key held as the level
// ended, keys pressed while the screen faded in) does not answer it.
#pragma once

// Drops the keys typed ahead (DiscardTypedKeys), then waits for one key press and uses it up
// whole: an extended key with both its halves, so that its second half reaches neither a name
// field nor the next screen's wait.
void WaitForKeyPress();
