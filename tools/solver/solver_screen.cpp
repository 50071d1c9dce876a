/*
 * Turns a raw 320-pixel-wide frame into board facts by sorting palette indices into kinds and
 * counting or matching them in 10 x 10 boxes. Load must succeed first, since it fills the colour
 * table and the reference pictures that the other methods compare against. LookAt then sets one
 * pointer shared by all readers, and each query reads through it at the moment of the call. The
 * pixels are not copied, so the buffer must outlive the queries, and a query before the first
 * LookAt would dereference null.
 */
#include "tools/solver/solver_screen.h"

#include <algorithm>

#include "tools/assetc/asset_formats.h"

namespace {
constexpr int ScreenWidth = 320;

int CellX(int column) { return 10 * column; }
// Row 1 starts at y = 20 and row 17 ends at y = 189, so boxes of board cells stay inside the
// frame; the pixel loops do no bounds check of their own.
int CellY(int row) { return 10 * row + 10; }

// Pixels of `kind` in the 10 x 10 box at (x, y).
int CountKind(const ScreenReader& reader, int x, int y, ScreenReader::Kind kind) {
  const uint8_t* pixels = DisplayPixels();
  int count = 0;
  for (int dy = 0; dy < 10; ++dy)
    for (int dx = 0; dx < 10; ++dx) count += reader.kindOf[pixels[(y + dy) * ScreenWidth + x + dx]] == kind;
  return count;
}

// How many pixels of `kind` of the picture are in place at (x, y), and how many it has.
void MatchPicture(const ScreenReader& reader, const std::vector<uint8_t>& picture, ScreenReader::Kind kind, int x,
                  int y, int& matched, int& total) {
  const uint8_t* pixels = DisplayPixels();
  matched = total = 0;
  for (int dy = 0; dy < 10; ++dy)
    for (int dx = 0; dx < 10; ++dx) {
      const uint8_t want = picture[static_cast<size_t>(dy * 10 + dx)];
      // Pixels of the picture with another kind are skipped, so whatever shows behind the shape
      // does not lower the match.
      if (reader.kindOf[want] != kind) continue;
      ++total;
      matched += pixels[(y + dy) * ScreenWidth + x + dx] == want;
    }
}
}  // namespace

namespace {
const uint8_t* Picture = nullptr;
}

void LookAt(const uint8_t* pixels) { Picture = pixels; }
const uint8_t* DisplayPixels() { return Picture; }

bool ScreenReader::Load(const std::string& spriteGroupPath, std::string& error) {
  Bytes file;
  std::vector<DecodedPicture> pictures;
  if (!ReadBinaryFile(spriteGroupPath, file)) {
    error = "cannot read " + spriteGroupPath;
    return false;
  }
  if (!DecodeGroup(file, pictures, error)) return false;
  // Sprite 19 is the highest one read below, at index 18.
  if (pictures.size() < 19) {
    error = spriteGroupPath + ": fewer than 19 pictures";
    return false;
  }
  // Sprite n is picture n - 1. A colour of the floor tile, or of two kinds, tells nothing.
  std::array<uint8_t, 256> claimed{};
  std::array<bool, 256> ambiguous{};
  auto claim = [&](int sprite, Kind kind) {
    for (uint8_t colour : pictures[static_cast<size_t>(sprite - 1)].Pixels) {
      if (colour == 0) continue;
      // Sharing a colour between sprites of one kind is fine; only a second kind spoils it, and
      // the flag is never taken back.
      if (claimed[colour] && claimed[colour] != kind) ambiguous[colour] = true;
      claimed[colour] = kind;
    }
  };
  for (int sprite = 6; sprite <= 9; ++sprite) claim(sprite, Marker);
  claim(10, Mark);
  claim(18, Mark);
  for (int sprite = 11; sprite <= 14; ++sprite) claim(sprite, Shot);
  for (int sprite = 15; sprite <= 17; ++sprite) claim(sprite, Explosion);
  for (uint8_t colour : pictures[0].Pixels) ambiguous[colour] = true;
  for (int sprite : {2, 3, 4, 5, 19})
    for (uint8_t colour : pictures[static_cast<size_t>(sprite - 1)].Pixels) ambiguous[colour] = true;
  ambiguous[0] = true;
  // Colours no sprite claimed are still 0, which is Other.
  for (int colour = 0; colour < 256; ++colour) kindOf[colour] = ambiguous[colour] ? static_cast<uint8_t>(Other) : claimed[colour];
  for (int p = 1; p <= 4; ++p) {
    const DecodedPicture& picture = pictures[static_cast<size_t>(p + 4)];
    // MatchPicture indexes 100 pixels without checking, so other sizes must be refused here.
    if (picture.Width != 10 || picture.Height != 10) {
      error = spriteGroupPath + ": the marker pictures are not 10 x 10";
      return false;
    }
    markerPictures[static_cast<size_t>(p)] = picture.Pixels;
    const DecodedPicture& shot = pictures[static_cast<size_t>(p + 9)];
    if (shot.Width != 10 || shot.Height != 10) {
      error = spriteGroupPath + ": the shot pictures are not 10 x 10";
      return false;
    }
    shotPictures[static_cast<size_t>(p)] = shot.Pixels;
  }
  return true;
}

MarkerView ScreenReader::FindMarker(bool known, Cell last) const {
  int firstColumn = 1, lastColumn = 30, firstRow = 1, lastRow = 17;
  // Two cells either way, clipped to the board: from column 1 the search covers columns 1 to 3. An
  // explosion outside this window goes unreported too.
  if (known) {
    firstColumn = std::max(1, last.column - 2), lastColumn = std::min(30, last.column + 2);
    firstRow = std::max(1, last.row - 2), lastRow = std::min(17, last.row + 2);
  }
  const uint8_t* pixels = DisplayPixels();
  MarkerView view;
  int left = ScreenWidth, right = -1, top = 200, bottom = -1;
  for (int y = CellY(firstRow); y < CellY(lastRow) + 10; ++y)
    for (int x = CellX(firstColumn); x < CellX(lastColumn) + 10; ++x) {
      const Kind kind = static_cast<Kind>(kindOf[pixels[y * ScreenWidth + x]]);
      if (kind == Explosion) view.explosion = true;
      if (kind != Marker) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return view;
  view.seen = true;
  // The inverse of CellX and CellY: left 47 and top 63 give column 4, row 5.
  const int column = left / 10, row = top / 10 - 1;
  // The extremes must share one cell and span at least 6 pixels each way. With left 14 and right
  // 23 the columns are 1 and 2, so the marker is seen but not aligned, and cell and facing keep
  // their defaults.
  if (right / 10 != column || bottom / 10 - 1 != row || right - left < 5 || bottom - top < 5) return view;
  view.aligned = true;
  view.cell = {column, row};
  int best = -1;
  for (int p = 1; p <= 4; ++p) {
    int matched, total;
    MatchPicture(*this, markerPictures[static_cast<size_t>(p)], Marker, CellX(column), CellY(row), matched, total);
    // Strictly greater, so a tie keeps the lower direction; exact follows whichever picture leads.
    if (matched > best) {
      best = matched;
      view.facing = p;
      view.exact = matched == total;
    }
  }
  return view;
}

std::array<std::array<bool, 18>, 31> ScreenReader::MarkedCells() const {
  // Indexed by column, then row; index 0 of both stays false.
  std::array<std::array<bool, 18>, 31> marks{};
  for (int c = 1; c <= 30; ++c)
    for (int r = 1; r <= 17; ++r) marks[c][r] = CountKind(*this, CellX(c), CellY(r), Mark) >= 4;
  return marks;
}

std::vector<ShotView> ScreenReader::Shots() const {
  std::vector<ShotView> shots;
  for (int c = 1; c <= 30; ++c)
    for (int r = 1; r <= 17; ++r) {
      // A shot between two cells is listed in both when each holds at least 4 of its pixels.
      if (CountKind(*this, CellX(c), CellY(r), Shot) < 4) continue;
      ShotView shot{{c, r}, 0};
      int best = -1;
      for (int p = 1; p <= 4; ++p) {
        int matched, total;
        MatchPicture(*this, shotPictures[static_cast<size_t>(p)], Shot, CellX(c), CellY(r), matched, total);
        if (matched > best) best = matched, shot.direction = p;
      }
      shots.push_back(shot);
    }
  return shots;
}

// The icons of the lives beyond the one played: the up-travelling marker at (310 - 15n, 5).
int ScreenReader::LifeIcons() const {
  int icons = 0;
  // Runs leftwards from x = 295 to x = 10, and the first incomplete icon ends the count.
  for (int n = 1; n <= 20; ++n) {
    int matched, total;
    MatchPicture(*this, markerPictures[1], Marker, 310 - 15 * n, 5, matched, total);
    if (matched != total) break;
    ++icons;
  }
  return icons;
}
