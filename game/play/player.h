// The player's marker: its step with the edge and blocked-cell bounce, the clearing of the
// cell it leaves, the bonuses of the bonus cell, the bonus cell's placing and the life icons.
#pragma once
#include "game/play/board.h"

// One cell in Direction, or a bounce in place at an edge or a blocked cell.
void MovePlayer(PlayerRecord& player = Player);
// Clears the cell left behind (bonus and sound included), draws the half-step and the
// full-step frame into the drawing target, copies them to the display and remembers the
// drawn position.
void StepPlayer(PlayerRecord& player = Player);
// One of three bonuses at random: an extra life, a shield, a faster marker.
void ApplyBonus();
// One icon for every life beyond the current one, right-aligned in the top line.
void DrawLives();
// Turns a random open cell into the bonus cell; a board with no open cell gets none.
void PlaceBonusCell();
