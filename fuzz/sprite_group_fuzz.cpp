// The sprite-group reader on arbitrary SGP files. The first input byte picks the picture
// (0 to 20: below, inside and past the game's 19), the rest is the file.
#include "fuzz/fuzz_support.h"
#include "game/graphics/graphics.h"
#include "game/graphics/sprites.h"
#include "game/images/sgp.h"

namespace {
void ReadOneSprite(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint16_t number = data[0] % 21;
  FuzzWriteFile("ZanbRel.SGP", data + 1, size - 1);
  InitGraphics();
  SetVideoMode(0x13);
  Sprite sprite;
  Palette palette;
  LoadGroupSprite("ZanbRel", number, sprite, palette);
  if (number == 0) FuzzFail("picture 0 was found");
  if (!sprite.SaveBuffer) FuzzFail("a group sprite without save buffer");
  DrawSprite(-3, -3, sprite);
  RestoreBehind(-3, -3, sprite);
  DrawSprite(315, 195, sprite);
  DrawSpriteOpaque(100, 100, sprite);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzExpectEnd(FuzzRun(ReadOneSprite, data, size), {1, 2, 5, 100}, "ZanbRel.SGP");
  return 0;
}
