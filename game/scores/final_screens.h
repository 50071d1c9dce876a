// The screens at the end of a game: the high-score screen with its name entry, and the
// congratulation screen after the last level.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The characters that EnterName accepts, 65 in all: Backspace, Enter, the space, the digits,
// the capital and the small letters.
constexpr std::string_view NameKeys =
    "\b\r 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The high-score screen for a game that completed `levels` levels in TotalTime seconds: shows
// the table, takes the player's name when the result enters, sorts it in, shows and saves the
// new table, then waits for a key. Expects the screen faded out and leaves it so.
void ShowHighScores(uint16_t levels);
// The congratulation screen after the last level, until a key is pressed. This screen and the
// table are each left by one key press made once they wait for it (WaitForKeyPress): an
// extended key with both its halves.
void ShowAllLevelsDone();
// Edits a name of at most `maxLength` (1 to 255) characters at (x, y) in the drawing target:
// letters, digits and the space are added, Backspace removes, Enter or the last free place
// ends the entry. Keys waiting when the field opens are dropped: only keys typed into the open
// field make the name.
std::string EnterName(int16_t x, int16_t y, uint8_t maxLength);
