// The four sentries on the edges just outside the board and their shots.
#pragma once
#include "game/play/board.h"

// All four to their start places, shots out of flight.
void InitSentries();
// Aims at the marker's column or row, slides one cell, fires when in line and its shot is not
// in flight, then draws itself.
void MoveSentry(int sentry);
// Moves the sentry's picture from where it was last drawn to its cell and shows both places.
void DrawSentry(int sentry);
// Moves the sentry's shot one cell if it is in flight (straight into display memory, the cell
// behind it drawn again), ends it off the board and tests it against the marker.
void MoveShot(int sentry);
