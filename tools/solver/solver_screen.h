// What the solver reads off the game's picture (the frames the machine shows its host, mode
// 13h, 320 x 200 palette indices): the
// marker, the marks still to clear, the shots, the explosion and the life icons. The colours
// of each kind come from the sprite group the game shows, so the reader follows the art.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Cell {
  int column = 0;  // 1 to 30
  int row = 0;     // 1 to 17
  friend bool operator==(Cell, Cell) = default;
};

struct ShotView {
  Cell cell;
  int direction = 0;  // of travel: 1 up, 2 right, 3 down, 4 left
};

struct MarkerView {
  bool seen = false;       // marker colours on the board
  bool aligned = false;    // inside one cell (a full step), not between two
  bool exact = false;      // every pixel of a marker picture in place
  bool explosion = false;  // the death sequence has begun
  Cell cell;
  int facing = 0;          // 1 up, 2 right, 3 down, 4 left: which picture shows
};

struct ScreenReader {
  enum Kind : uint8_t { Other, Marker, Mark, Shot, Explosion };
  std::array<uint8_t, 256> kindOf{};
  // Marker pictures 6 to 9 (travelling up, right, down, left), 10 x 10 each, and the life icon.
  std::array<std::vector<uint8_t>, 5> markerPictures;
  // Shot pictures 11 to 14 (travelling up, right, down, left).
  std::array<std::vector<uint8_t>, 5> shotPictures;
  bool Load(const std::string& spriteGroupPath, std::string& error);
  // Looks near `last` when the marker is known, over the whole board otherwise.
  MarkerView FindMarker(bool known, Cell last) const;
  std::array<std::array<bool, 18>, 31> MarkedCells() const;
  std::vector<ShotView> Shots() const;
  int LifeIcons() const;
};

// The picture the reader looks at: the last frame shown, 320 x 200 palette indices.
void LookAt(const uint8_t* pixels);
const uint8_t* DisplayPixels();
