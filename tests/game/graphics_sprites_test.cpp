// Sprites: the shared clipping at every edge, saving and restoring the background, opaque
// copies, and sprites without buffers.
#include <vector>

#include "game/graphics/sprites.h"
#include "graphics_fixture.h"

namespace {

// A sprite over buffers of the test, with a recognisable picture: pixel (c, r) is
// 1 + (c + 3r) mod 250, except that every seventh pixel is transparent.
struct TestSprite {
  // The sprite holds bare pointers into these two vectors, so a test that replaces their contents
  // must set the pointers again. The order matters too: save takes its size from pixels, which is
  // therefore declared first.
  std::vector<uint8_t> pixels, save;
  Sprite sprite;
  // The save buffer starts as 0xEE throughout, so a test can tell that nothing was saved. Without
  // withSave the vector still exists, but the sprite gets a null pointer.
  TestSprite(uint16_t width, uint16_t height, bool withSave)
      : pixels(static_cast<size_t>(width) * height), save(pixels.size(), 0xEE) {
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t c = i % width, r = i / width;
      // Adding 1 keeps visible pixels off 0. In a sprite 10 wide, i = 25 is column 5 of row 2 and
      // gets 1 + 11 = 12, while i = 3 and i = 10 are transparent.
      pixels[i] = i % 7 == 3 ? 0 : static_cast<uint8_t>(1 + (c + 3 * r) % 250);
    }
    sprite = {pixels.data(), withSave ? save.data() : nullptr, width, height};
  }
};

// A background in which every pixel differs from its neighbours.
void PaintBackground(uint8_t* surface) {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // Values run from 1 to 251, so 0 does not occur and a 0 on the surface must come from a
      // drawing. A step right adds 7 and a step down 13, modulo 251, so a picture restored one
      // pixel off shows.
      surface[y * ScreenWidth + x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 251);
    }
  }
}

// What a clipped sprite drawing must leave: the sprite's pixels placed one by one, where they
// fall inside the clip window, skipping transparent ones unless opaque.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& before, int x, int y,
                              const Sprite& sprite, bool opaque) {
  // Starting from the surface as it was makes the comparison cover the pixels outside the sprite
  // too.
  std::vector<uint8_t> after = before;
  for (int r = 0; r < sprite.Height; ++r) {
    for (int c = 0; c < sprite.Width; ++c) {
      const int sx = x + c, sy = y + r;
      // ClipRight and ClipBottom belong to the window. The window is read at the time of the call,
      // so a test that changes it gets matching expectations. The sums are int and cannot overflow
      // at x = -32000.
      if (sx < ClipLeft || sx > ClipRight || sy < ClipTop || sy > ClipBottom) continue;
      const uint8_t value = sprite.Pixels[r * sprite.Width + c];
      if (value != TransparentColour || opaque) after[sy * ScreenWidth + sx] = value;
    }
  }
  return after;
}

std::vector<uint8_t> Surface(const uint8_t* surface) {
  return std::vector<uint8_t>(surface, surface + ScreenBytes);
}

// For the sprites 10 wide used with Places, the neighbouring values mark the limits: x = -9 leaves
// column 9 on the screen and -10 nothing, x = 319 leaves column 0 and 320 nothing.
struct Place {
  int16_t x, y;
};

// Inside, across each edge and corner, and just beyond each edge.
const Place Places[] = {
    {100, 100}, {-3, 50},  {315, 50},  {50, -3},   {50, 195},  {-3, -3},  {315, 195},
    {-9, 20},   {319, 20}, {20, -9},   {20, 199},  {-10, 50},  {320, 50}, {50, -10},
    {50, 200},  {0, 0},    {310, 190}, {-32000, 0}, {0, 32000},
};

class Sprites : public GraphicsTest {
 protected:
  void SetUp() override {
    // The machine and mode 13h must be up before the display is painted, and the copy in
    // background is taken last.
    GraphicsTest::SetUp();
    PaintBackground(DisplayMemory);
    background = Surface(DisplayMemory);
  }
  // DrawSprite shows the clipped sprite; RestoreBehind at the same place brings back the background.
  void DrawAndRestore(Place place, const Sprite& sprite) {
    // The sprite needs a save buffer and the display must equal background on entry. It does so
    // again on return, so calls can follow one another without repainting.
    DrawSprite(place.x, place.y, sprite);
    EXPECT_EQ(Surface(DisplayMemory), Expected(background, place.x, place.y, sprite, false))
        << "at " << place.x << "," << place.y;
    RestoreBehind(place.x, place.y, sprite);
    EXPECT_EQ(Surface(DisplayMemory), background) << "at " << place.x << "," << place.y;
  }
  std::vector<uint8_t> background;
};

TEST_F(Sprites, TransparentDrawingIsClippedAtEveryEdge) {
  TestSprite picture(10, 10, false);
  for (const Place& place : Places) {
    // This sprite has no save buffer to undo the drawing, so the background is painted afresh for
    // each place.
    PaintBackground(DisplayMemory);
    DrawSpriteTransparent(place.x, place.y, picture.sprite);
    ASSERT_EQ(Surface(DisplayMemory), Expected(background, place.x, place.y, picture.sprite, false))
        << "at " << place.x << "," << place.y;
  }
}

TEST_F(Sprites, LeftAndRightEdgesShowTheRightColumns) {
  TestSprite picture(10, 1, false);
  picture.pixels = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // Assigning the vector may move its storage, so the pointer is taken again.
  picture.sprite.Pixels = picture.pixels.data();
  ClearTarget();
  // At x = -3 columns 3 to 9 remain, values 13 to 19; at x = 315 columns 0 to 4 remain, values 10
  // to 14. That makes 7 + 5 = 12 pixels, none of them 0, on a cleared surface.
  DrawSpriteTransparent(-3, 0, picture.sprite);
  DrawSpriteTransparent(315, 1, picture.sprite);
  EXPECT_EQ(std::vector<uint8_t>(DisplayMemory, DisplayMemory + 7),
            (std::vector<uint8_t>{13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(std::vector<uint8_t>(DisplayMemory + 320 + 315, DisplayMemory + 640),
            (std::vector<uint8_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(SetPixels(DisplayMemory).size(), 12u);
}

TEST_F(Sprites, ASpriteWiderThanTheScreenIsCutOnBothSides) {
  TestSprite picture(400, 2, false);
  DrawSpriteTransparent(-40, 5, picture.sprite);
  EXPECT_EQ(Surface(DisplayMemory), Expected(background, -40, 5, picture.sprite, false));
  // At x = -40 the screen shows columns 40 to 359. Neither of these two is transparent (40 mod 7
  // is 5, 359 mod 7 is 2), so both must appear.
  EXPECT_EQ(SurfacePixel(DisplayMemory, 0, 5), picture.pixels[40]);
  EXPECT_EQ(SurfacePixel(DisplayMemory, 319, 5), picture.pixels[359]);
}

TEST_F(Sprites, ASmallerClipWindowClipsTheSameWay) {
  ClipLeft = 50;
  ClipTop = 40;
  ClipRight = 100;
  ClipBottom = 90;
  TestSprite picture(20, 20, true);
  // The first two places cut the sprite at opposite corners; the others miss the window. From x =
  // 30 it ends at column 49, one short of ClipLeft, and x = 101 and y = 91 start one beyond the
  // far edges.
  const Place places[] = {{45, 35}, {90, 85}, {30, 60}, {60, 20}, {101, 50}, {60, 91}};
  for (const Place& place : places) DrawAndRestore(place, picture.sprite);
}

TEST_F(Sprites, DrawThenRestoreLeavesTheSurfaceAsItWasAtEveryEdge) {
  TestSprite picture(10, 10, true);
  for (const Place& place : Places) DrawAndRestore(place, picture.sprite);
}

TEST_F(Sprites, SaveAndDrawSavesTheRectangleInSpriteLayout) {
  TestSprite picture(4, 3, true);
  SaveAndDrawSprite(10, 20, picture.sprite);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The buffer is packed by the sprite's width, not the screen's: entry 5 holds the pixel at
      // (11, 21). Entry 3 is saved as well, although the sprite is transparent there.
      EXPECT_EQ(picture.save[r * 4 + c], background[(20 + r) * ScreenWidth + 10 + c]);
    }
  }
}

TEST_F(Sprites, SpritesThatShareASaveBufferRestoreWhicheverWasDrawnLast) {
  TestSprite first(10, 10, true), second(10, 10, false);
  // Both sprites are 10 by 10, so the saved rectangle has the same layout for either. Restoring
  // through the first brings back what drawing the second saved.
  second.sprite.SaveBuffer = first.sprite.SaveBuffer;
  DrawSprite(30, 30, second.sprite);
  RestoreBehind(30, 30, first.sprite);
  EXPECT_EQ(Surface(DisplayMemory), background);
}

TEST_F(Sprites, OpaqueDrawingWritesEveryPixelAndKeepsToTheSurface) {
  TestSprite picture(10, 10, false);
  const Place places[] = {{100, 100}, {0, 0}, {310, 190}, {-3, -3}, {315, 195}, {400, 0}};
  for (const Place& place : places) {
    PaintBackground(DisplayMemory);
    DrawSpriteOpaque(place.x, place.y, picture.sprite);
    ASSERT_EQ(Surface(DisplayMemory), Expected(background, place.x, place.y, picture.sprite, true))
        << "at " << place.x << "," << place.y;
  }
  // The last place, x = 400, left the background untouched. Pixel 3 of the sprite is transparent,
  // and the background has no 0, so the 0 at (103, 100) can only come from the sprite.
  DrawSpriteOpaque(100, 100, picture.sprite);
  EXPECT_EQ(SurfacePixel(DisplayMemory, 103, 100), 0);  // the transparent value is written too
}

TEST_F(Sprites, MissingBuffersMeanNothingIsDrawnSavedOrRestored) {
  TestSprite picture(10, 10, true);
  Sprite noPixels = picture.sprite;
  noPixels.Pixels = nullptr;
  DrawSprite(5, 5, noPixels);
  EXPECT_EQ(Surface(DisplayMemory), background);
  // Without pixels the save is skipped too, not just the drawing.
  EXPECT_EQ(picture.save, std::vector<uint8_t>(100, 0xEE));

  Sprite noSave = picture.sprite;
  noSave.SaveBuffer = nullptr;
  DrawSprite(5, 5, noSave);  // drawn transparent, nothing saved
  EXPECT_EQ(Surface(DisplayMemory), Expected(background, 5, 5, picture.sprite, false));
  EXPECT_EQ(picture.save, std::vector<uint8_t>(100, 0xEE));
  // With no save buffer there is nothing to put back, so the sprite stays on the display.
  RestoreBehind(5, 5, noSave);
  EXPECT_EQ(Surface(DisplayMemory), Expected(background, 5, 5, picture.sprite, false));
}

TEST_F(Sprites, EmptySpritesDrawNothing) {
  TestSprite picture(10, 10, true);
  // The buffers stay valid, so the zero width or height alone must stop the drawing.
  for (const auto& size : {std::pair<uint16_t, uint16_t>{0, 10}, {10, 0}}) {
    Sprite empty = picture.sprite;
    empty.Width = size.first;
    empty.Height = size.second;
    DrawSprite(5, 5, empty);
    DrawSpriteOpaque(5, 5, empty);
    RestoreBehind(5, 5, empty);
    EXPECT_EQ(Surface(DisplayMemory), background);
  }
}

TEST_F(Sprites, DrawingGoesToTheDrawTarget) {
  AllocVirtualScreen();
  TargetVirtual();
  TestSprite picture(10, 10, true);
  DrawSprite(0, 0, picture.sprite);
  EXPECT_EQ(Surface(DisplayMemory), background);
  // Pixel 1 of the picture is 2, not transparent, so it must show on the virtual screen.
  EXPECT_EQ(SurfacePixel(VirtualScreen, 1, 0), picture.pixels[1]);
  RestoreBehind(0, 0, picture.sprite);
  // The virtual screen was all 0 before the drawing, so a restore that follows the draw target
  // leaves no pixel set.
  EXPECT_EQ(SetPixels(VirtualScreen), PixelList{});
}

}  // namespace
