// A life played by the real program on the headless PC: the marker is steered by a held arrow,
// the sentries fire, the marker is hit, and the next life begins. Each snap is read back and
// checked cell by cell against the sprite set of the game folder.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/images/sgp.h"
#include "game/play/rendering.h"
#include "game/shell/shell.h"
#include "play_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Runs the whole program once from a generated script and judges it by its saved screens.
// LifeScript asks for the snaps, ReadSnap turns a snap into palette indices, Examine lists what
// can be recognised in it, and the test compares each snap with the earlier ones. With a wait of
// 100 ms after each, 70 snaps cover about 7 seconds.
constexpr int SnapCount = 70;

// The palette indices of an 8-bit indexed PNG of 320 x 200, or nothing.
std::vector<uint8_t> ReadSnap(const std::string& path) {
  std::vector<uint8_t> pixels;
  FILE* file = std::fopen(path.c_str(), "rb");
  // An unreadable file gives an empty result, which the size check in the test turns into a
  // failure naming the snap.
  if (file == nullptr) return pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Packing spreads indices of fewer than 8 bits to one byte each, so a row is 320 bytes
    // whatever depth the file uses. The rows belong to the png structure and have to be copied
    // before it is destroyed.
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
        png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      png_bytepp rows = png_get_rows(png, info);
      for (int y = 0; y < 200; ++y) pixels.insert(pixels.end(), rows[y], rows[y] + 320);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pixels;
}

// True when every non-transparent pixel of sprite n lies in the snap at (x, y).
bool ShowsSprite(const std::vector<uint8_t>& snap, int n, int x, int y) {
  const Sprite& sprite = SpriteTable[n];
  bool any = false;
  for (int r = 0; r < sprite.Height; ++r)
    for (int c = 0; c < sprite.Width; ++c) {
      const uint8_t colour = sprite.Pixels[r * sprite.Width + c];
      if (colour == 0) continue;
      // Without this check, x + c = 320 would read the first pixel of the next row as if it were
      // part of the picture.
      if (x + c < 0 || x + c >= 320 || y + r < 0 || y + r >= 200) return false;
      if (snap[(y + r) * 320 + x + c] != colour) return false;
      any = true;
    }
  // A picture with no coloured pixel matches nowhere, rather than everywhere.
  return any;
}

// What one snap shows. The cell arrays have a spare row and column 0, so they are indexed with the
// board's own numbers, 1 to 30 and 1 to 17.
struct SnapFacts {
  int markers = 0, markerCol = 0, markerRow = 0;
  bool marked[31][18] = {};  // the cell shows the mark of a cell to clear
  bool floor[31][18] = {};   // the cell shows the plain floor tile, nothing over it
  int shots = 0;
  int lifeIcons = 0;
  int sentries[5] = {};  // per edge
  bool explosion = false;
};

SnapFacts Examine(const std::vector<uint8_t>& snap) {
  SnapFacts facts;
  for (int c = 1; c <= 30; ++c)
    for (int r = 1; r <= 17; ++r) {
      // Cell (c, r) has its corner at (10c, 10r + 10); cell (17, 8) is at (170, 90).
      const int x = 10 * c, y = 10 * r + 10;
      for (int n = 6; n <= 9; ++n)
        if (ShowsSprite(snap, n, x, y)) {
          ++facts.markers;
          facts.markerCol = c;
          facts.markerRow = r;
        }
      facts.marked[c][r] = ShowsSprite(snap, 10, x, y);
      facts.floor[c][r] = ShowsSprite(snap, 1, x, y);
      for (int n = 11; n <= 14; ++n)
        if (ShowsSprite(snap, n, x, y)) ++facts.shots;
      // An explosion picture need not start on a cell corner, so offsets up to 10 pixels up and
      // left are tried until one fits.
      for (int n = 15; n <= 17; ++n)
        for (int dx = -10; dx <= 0 && !facts.explosion; ++dx)
          for (int dy = -10; dy <= 0 && !facts.explosion; ++dy)
            facts.explosion = ShowsSprite(snap, n, x + dx, y + dy);
    }
  // Icons run leftwards from x 295 in steps of 15, at y 5. That is above the first board row at y
  // 20, so a marker on the board is not taken for an icon.
  for (int n = 1; n <= 20; ++n)
    if (ShowsSprite(snap, 6, 310 - 15 * n, 5)) ++facts.lifeIcons;
  for (int i = 1; i <= 30; ++i) {
    facts.sentries[1] += ShowsSprite(snap, 4, 10 * i, 10);
    facts.sentries[3] += ShowsSprite(snap, 2, 10 * i, 190);
  }
  for (int i = 1; i <= 17; ++i) {
    facts.sentries[2] += ShowsSprite(snap, 5, 310, 10 * i + 10);
    facts.sentries[4] += ShowsSprite(snap, 3, 0, 10 * i + 10);
  }
  return facts;
}

std::string LifeScript() {
  std::string script = "clock 12:00:00.00\nwait 3s\npress Enter\nwait 2500ms\n";
  for (int i = 0; i < SnapCount; ++i) {
    // The key line goes in before the snap of the same number: Up is down from before snap 5 until
    // before snap 9, which is four waits or 400 ms.
    if (i == 5) script += "down Up\n";
    if (i == 9) script += "up Up\n";
    if (i == 20) script += "down Left\n";
    if (i == 24) script += "up Left\n";
    char line[48];
    std::snprintf(line, sizeof line, "snap life%03d\nwait 100ms\n", i);
    script += line;
  }
  return script + "press Escape\nwait 3s\n";
}

using PlayLifeRunTest = PlayTest;

TEST_F(PlayLifeRunTest, ALifeOnTheHeadlessPc) {
  EnterTempFolder();
  CopyGameFolder(folder);
  // Replaces the plain coloured pictures of the fixture, because Examine needs the pictures that
  // the program really draws.
  LoadSpriteSet();
  RunHeadless("Zanbrel", folder, LifeScript());

  int deaths = 0, shotsSeen = 0, playSnaps = 0, cellsCleared = 0;
  bool everMarked[31][18] = {}, everFloor[31][18] = {};
  bool exploding = false;
  SnapFacts previous;
  for (int i = 0; i < SnapCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/life%03d.png", i);
    const std::vector<uint8_t> snap = ReadSnap(folder + name);
    ASSERT_EQ(snap.size(), 64000u) << name;
    const SnapFacts facts = Examine(snap);
    // An explosion can last over several snaps, so a death is counted only where one first
    // appears.
    if (facts.explosion && !exploding) ++deaths;
    exploding = facts.explosion;
    if (facts.markers == 0) {  // the death sequence, or a new life being faded in
      // Storing a snap without a marker also switches off the distance check for the next one,
      // since a new life may start far from the last place.
      previous = facts;
      continue;
    }
    ++playSnaps;
    EXPECT_EQ(facts.markers, 1) << name << ": one marker, no trail";
    for (int c = 1; c <= 30; ++c)
      for (int r = 1; r <= 17; ++r) {
        // everFloor still describes the earlier snaps here; updating it first would change what is
        // being compared. A cell once seen as plain floor may not show its mark again, not even in
        // a later life.
        EXPECT_FALSE(facts.marked[c][r] && everFloor[c][r])
            << name << ": cleared cell " << c << "," << r << " stays cleared";
        if (facts.floor[c][r] && everMarked[c][r] && !everFloor[c][r]) ++cellsCleared;
        everMarked[c][r] = everMarked[c][r] || facts.marked[c][r];
        everFloor[c][r] = everFloor[c][r] || facts.floor[c][r];
      }
    EXPECT_LE(facts.shots, 4) << name << ": shots leave no trail";
    shotsSeen += facts.shots;
    for (int edge = 1; edge <= 4; ++edge) EXPECT_EQ(facts.sentries[edge], 1) << name << edge;
    // Five lives show four icons, so after one death three are expected.
    EXPECT_EQ(facts.lifeIcons, 4 - deaths) << name << ": one life fewer after each hit";
    if (previous.markers == 1) {
      EXPECT_LE(std::abs(facts.markerCol - previous.markerCol) +
                    std::abs(facts.markerRow - previous.markerRow), 2)
          << name << ": about one cell per step";
    }
    previous = facts;
  }
  // These totals keep the test from passing on a run in which nothing happened.
  EXPECT_GE(deaths, 1) << "the marker was hit and exploded";
  EXPECT_GT(shotsSeen, 0) << "the sentries fired";
  EXPECT_GT(cellsCleared, 0) << "the marker cleared cells";
  EXPECT_GT(playSnaps, SnapCount / 2) << "most snaps show the game in play";
}

}  // namespace
