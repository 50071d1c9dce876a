// The game's data carried inside the core (the build's game folder, made into a source by
// embed_game_data.cmake), written into the player's game folder when the core starts.
#pragma once
#include <cstddef>

struct CoreDataFile {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};
extern const CoreDataFile* CoreDataFiles;
extern const int CoreDataFileCount;
