// The player's game folder of the core: "zanbrel" in the frontend's save folder, holding the
// game's data (refreshed from the core's own at every start, never the high-score table once
// there is one), Zanbrel.Hig and Go.Bat. The PC finds its files in the process's current
// folder; the core makes the game folder the current one only while the PC has its turn.
#pragma once
#include <string>
#include <vector>

#include "hosts/common/journal.h"

// Opens (and makes) the game folder in `saveFolder` and, with `refresh`, refreshes its data
// (without, the folder's own files are the game's, as a player who keeps levels of their own
// has them). False with the reason in `error`: the folder is a link or no folder, or a file
// could not be written.
bool OpenGameFolder(const std::string& saveFolder, bool refresh, std::string& error);
// The game folder's files as a journal keeps them (hosts/common/journal.h): every regular file
// with a name a DOS program can give (printable, at most 12 characters) but Go.Bat (the factor
// it gives goes into the program's command line), by name, with its SHA-256; a file that
// cannot be read (as the PC cannot) is left out.
std::vector<JournalFile> GameFolderFiles();
void CloseGameFolder();
// The game folder's path ("" when none is open).
const std::string& GameFolderPath();
// The process's current folder becomes the game folder, and the one it was before again.
void EnterGameFolder();
void LeaveGameFolder();
