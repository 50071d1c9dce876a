// A demonstration of the graphics unit in mode 13h: boxes, lines, frames, ramp-coloured text,
// transparent, saved and opaque sprites clipped at the screen edges, the virtual screen and the
// fade. With the parameter "assets" a second screen shows the game's title picture and its sprite
// set, read from the current directory. Waits for a key, fades out and returns to text mode.
#include <string>

#include "game/graphics/graphics.h"
#include "game/graphics/palette.h"
#include "game/graphics/sprites.h"
#include "game/graphics/text.h"
#include "game/images/sgp.h"
#include "game/images/squ.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/program.h"
#include "runtime/system.h"

const char* const ProgramName = "graphics_demo";

namespace {

Palette DemoPalette, BlackScreen, FadeWork;

// A 10 x 10 diamond in two colours, transparent outside.
Sprite MakeDiamond(uint8_t edge, uint8_t inside, bool withSave) {
  Sprite sprite{GetMem(100), withSave ? GetMem(100) : nullptr, 10, 10};
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int distance = (r < 5 ? 4 - r : r - 5) + (c < 5 ? 4 - c : c - 5);
      sprite.Pixels[r * 10 + c] = distance > 4 ? 0 : distance == 4 ? edge : inside;
    }
  }
  return sprite;
}

// Stripes wider than the screen, to be cut on both sides.
Sprite MakeStripes() {
  Sprite sprite{GetMem(400 * 4), nullptr, 400, 4};
  for (int i = 0; i < 400 * 4; ++i) sprite.Pixels[i] = static_cast<uint8_t>(32 + (i % 400) / 10);
  return sprite;
}

void DrawShapes() {
  DrawFrame(0, 0, 319, 199, 15);
  FillBox(10, 20, 90, 70, 1);
  FillBox(20, 30, 80, 60, 9);
  for (int16_t i = 0; i <= 8; ++i) {
    DrawLine(200, 120, static_cast<int16_t>(140 + 15 * i), 30, static_cast<uint8_t>(32 + 2 * i));
    DrawLine(200, 120, 300, static_cast<int16_t>(30 + 10 * i), static_cast<uint8_t>(40 + 2 * i));
  }
  DrawLine(-20, 150, 340, 180, 14);  // clipped at both sides
}

void DrawTexts() {
  const std::string title = "Graphics demo";
  DrawText(static_cast<int16_t>((319 - TextWidth(title)) / 2), 5, title, 244, 249);
  const std::string breakLine(1, static_cast<char>(TextLineBreak));
  DrawText(10, 80, "Lines, boxes," + breakLine + "sprites and" + breakLine + "ROM-font text", 244,
           250);
  DrawText(280, 130, "wrapping text", 244, 249);  // wraps at the right edge
}

void DrawSprites() {
  Sprite saved = MakeDiamond(14, 4, true);
  Sprite plain = MakeDiamond(15, 2, false);
  for (int16_t i = 0; i < 8; ++i) DrawSprite(static_cast<int16_t>(100 + 12 * i), 140, plain);
  DrawSpriteOpaque(100, 155, plain);  // the corners show black
  DrawSprite(-4, 100, plain);         // across each edge
  DrawSprite(315, 100, plain);
  DrawSprite(150, -5, plain);
  DrawSprite(150, 195, plain);
  DrawSprite(130, 155, saved);  // drawn and taken away again
  RestoreBehind(130, 155, saved);
  DrawSprite(145, 155, saved);
  DrawSpriteTransparent(-40, 190, MakeStripes());
}

// The game's own title picture with its palette, and its sprite set in a row below.
void ShowGamePictures() {
  Sprite title;
  ReadPicture("ZanbRel", title, DemoPalette, false);
  ClearTarget();
  DrawSpriteOpaque(0, 0, title);
  Palette ignored;
  for (uint16_t number = 1; number <= 19; ++number) {
    Sprite sprite;
    LoadGroupSprite("ZanbRel", number, sprite, ignored);
    FillBox(static_cast<int16_t>(8 + 16 * (number - 1)), 176,
            static_cast<int16_t>(20 + 16 * (number - 1)), 188, 0);
    DrawSprite(static_cast<int16_t>(9 + 16 * (number - 1)), 177, sprite);
  }
  ShowVirtualScreen(true);
  FadePalette(BlackScreen, DemoPalette, FadeWork);
  ReadKey();
  FadePalette(DemoPalette, BlackScreen, FadeWork);
}

}  // namespace

void ProgramMain() {
  InitGraphics();
  if (!HasVga()) {
    WriteLine("The graphics demo needs a VGA card.");
    Halt(1);
  }
  SetVideoMode(0x13);
  GetPalette(DemoPalette);
  for (int i = 0; i <= 6; ++i) {
    DemoPalette.bytes[3 * (244 + i)] = 63;
    DemoPalette.bytes[3 * (244 + i) + 1] = static_cast<uint8_t>(20 + 7 * i);
    DemoPalette.bytes[3 * (244 + i) + 2] = static_cast<uint8_t>(4 * i);
  }
  BlackPalette(BlackScreen);
  SetPalette(BlackScreen);

  AllocVirtualScreen();
  TargetVirtual();
  ClearTarget();
  DrawShapes();
  DrawTexts();
  DrawSprites();
  ShowVirtualScreen(true);
  FadePalette(BlackScreen, DemoPalette, FadeWork);

  // A change in the virtual screen reaches the display only through its box.
  FillBox(230, 150, 300, 165, 4);
  DrawText(234, 154, "box copy", 244, 249);
  CopyBoxToDisplay(230, 150, 300, 165);

  ReadKey();
  FadePalette(DemoPalette, BlackScreen, FadeWork);
  if (ParamCount() >= 1 && ParamStr(1) == "assets") ShowGamePictures();
  SetVideoMode(3);
  WriteLine("Graphics demo done.");
}
