// The picture reader on arbitrary SQU files: the picture is then drawn in every way the game
// draws pictures, at the screen's corners, so its sizes are tested against the clipping too.
#include "fuzz/fuzz_support.h"
#include "game/graphics/graphics.h"
#include "game/graphics/sprites.h"
#include "game/images/squ.h"

namespace {
void DrawEverywhere(const Sprite& sprite) {
  const int16_t places[][2] = {{0, 0}, {-5, -5}, {310, 190}, {160, 100}};
  for (const auto& place : places) {
    DrawSprite(place[0], place[1], sprite);
    RestoreBehind(place[0], place[1], sprite);
    DrawSpriteTransparent(place[0], place[1], sprite);
    DrawSpriteOpaque(place[0], place[1], sprite);
  }
}

void ReadOnePicture(const uint8_t* data, size_t size) {
  FuzzWriteFile("ZanbRel.SQU", data, size);
  InitGraphics();
  SetVideoMode(0x13);
  Sprite picture;
  LoadPicture("ZanbRel", picture, true);
  DrawEverywhere(picture);
  // The reader without a save buffer, as a second picture in the same heap.
  Sprite plain;
  Palette palette;
  ReadPicture("ZanbRel", plain, palette, false);
  if (plain.SaveBuffer) FuzzFail("a picture read without save buffer has one");
  DrawEverywhere(plain);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 1: not a picture file, or too little memory; the rest are run-time errors of the file layer.
  FuzzExpectEnd(FuzzRun(ReadOnePicture, data, size), {1, 2, 100}, "ZanbRel.SQU");
  return 0;
}
