// Level files of any content, played: the file is loaded as level 1, perhaps gets a bonus
// cell, and a life is played for some hundred passes (about 200 marker steps) with the marker steered by the bytes
// after the board (which the level reader never reads), sound on. The marker must stay on the
// board whatever the cells hold.
#include "common/random.h"
#include "common/real48.h"
#include "fuzz/fuzz_support.h"
#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "game/sound/sound.h"
#include "machine/hardware/soundblaster.h"
#include "runtime/heap.h"

namespace {
constexpr int Passes = 600;
constexpr int PassesPerSteer = 15;

void WriteVoiceDriver() {
  uint8_t image[VoiceDriverImageSize];
  BuildVoiceDriverImage(image);
  FuzzWriteFile(VoiceDriverFileName, image, sizeof image);
}

// Plain 10 x 10 pictures, each of its own colour, as the sprite set.
void MakeSpriteSet() {
  for (int n = 1; n < SpriteCount; ++n) {
    SpriteTable[n].Width = SpriteTable[n].Height = 10;
    SpriteTable[n].Pixels = GetMem(100);
    SpriteTable[n].SaveBuffer = GetMem(100);
    for (int i = 0; i < 100; ++i) SpriteTable[n].Pixels[i] = static_cast<uint8_t>(i ? 100 + n : 0);
  }
  ClearSpriteBackgrounds();
  for (int n = 7; n <= 9; ++n) SpriteTable[n].SaveBuffer = SpriteTable[6].SaveBuffer;
}

void Steer(uint8_t byte) {
  KeyUp = byte % 5 == 1;
  KeyRight = byte % 5 == 2;
  KeyDown = byte % 5 == 3;
  KeyLeft = byte % 5 == 4;
}

void PlayOneLevel(const uint8_t* data, size_t size) {
  FuzzWriteFile("Zanb0001.Rel", data, size);
  WriteVoiceDriver();
  InitGraphics();
  InstallKeyboard();
  InitSound();
  SetVideoMode(0x13);
  AllocVirtualScreen();
  TargetVirtual();
  MakeSpriteSet();
  for (auto& byte : GamePalette.bytes) byte = 20;
  BlackPalette(DarkPalette);
  DelayFactor = Real48FromDouble(0.02);

  CountLevels();
  LoadLevel(LevelFileName(1));
  const uint8_t* steering = data + BoardBytes;
  const size_t steers = size - BoardBytes;  // the file held the whole board to get here
  RandSeed = steers > 0 ? steering[0] * 2654435761u : 1;
  if (steers > 0 && steering[0] & 1) PlaceBonusCell();
  InitSentries();
  Player = {17, 8, 0, 0, 5, static_cast<uint8_t>(Random(4) + 1), 5};
  ShieldCountdown = 0;
  PlayerHit = false;
  DrawBoard();
  ShowVirtualScreen(true);
  StartPlayLoop();
  for (int pass = 0; pass < Passes; ++pass) {
    if (pass % PassesPerSteer == 0 && steers > 1) Steer(steering[1 + pass / PassesPerSteer % (steers - 1)]);
    const bool over = PlayPass();
    if (Player.Col < 1 || Player.Col > BoardColumns || Player.Row < 1 || Player.Row > BoardRows)
      FuzzFail("the marker left the board");
    if (over) break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzExpectEnd(FuzzRun(PlayOneLevel, data, size), {2, 100}, "Zanb0001.Rel");
  return 0;
}
