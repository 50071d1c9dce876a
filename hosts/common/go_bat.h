// The batch file the speed utility writes, Go.Bat in the current folder (its name in any case,
// as DOS finds it), as the launcher reads it to say what the utility wrote.
#pragma once
#include <string>

// Its text; "" when there is none, or it is no regular file.
std::string ReadGoBat();
// The factor on its line that starts the game ("Zanbrel.Exe 1.02" gives "1.02"), or "".
std::string GoBatGameFactor(const std::string& text);
