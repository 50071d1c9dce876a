// The batch file the speed utility writes, Go.Bat in the current folder (its name in any case,
// as DOS finds it), and the runs of the game it makes: the one reader of the file for the
// launcher script (through the go-bat command), the page and the launcher's own line.
#pragma once
#include <string>
#include <vector>

// The words of one run's command line, as the game's command line holds them.
using GoBatRun = std::vector<std::string>;

// Its text; "" when there is none, or it is no regular file.
std::string ReadGoBat();
// The runs of the game that DOS's command interpreter makes of the file's lines, in their
// order: a line whose command is the game ("Zanbrel.Exe" or "Zanbrel" in any case, after
// blanks and an "@") runs it with the words of the rest of the line, split at blanks as DOS
// splits a program's command line. Other lines run nothing here.
std::vector<GoBatRun> GoBatGameRuns(const std::string& text);
// The first word of the first run: the factor the game starts with ("Zanbrel.Exe 1.02" gives
// "1.02"), or "".
std::string GoBatGameFactor(const std::string& text);
// The runs as the launcher script reads them: each word ends in a NUL, each run in an empty
// word (no word of a line is empty, nor holds a NUL).
std::string GoBatRunsText(const std::vector<GoBatRun>& runs);
