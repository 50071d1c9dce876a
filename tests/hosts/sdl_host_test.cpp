// The SDL host's own parts: key translation, where the picture goes, screenshot names.
#ifdef HAVE_SDL_HOST
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "hosts/sdl/sdl_host.h"
#include "machine/hardware/keyboard.h"
#include "tests/support/test_support.h"

namespace {

struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  uint16_t key;
};

TEST(SdlHostKeys, HostKeysBecomeSetOneScanCodes) {
  const KeyCase cases[] = {
      // US layout: everything by position.
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01},
      {"A", SDL_SCANCODE_A, SDLK_a, 0x1E},
      {"1", SDL_SCANCODE_1, SDLK_1, 0x02},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0x1C},
      {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0x39},
      {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0x2A},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, 0x44},
      {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, 0x48},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KeyExtended | 0x1C},
      // The grey keys carry the E0 prefix.
      {"Up", SDL_SCANCODE_UP, SDLK_UP, KeyExtended | 0x48},
      {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KeyExtended | 0x4D},
      {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KeyExtended | 0x53},
      {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KeyExtended | 0x1D},
      {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, KeyExtended | 0x38},
      // Other layouts: the character typed decides where the PC types it unshifted.
      {"AZERTY a on the Q key", SDL_SCANCODE_Q, SDLK_a, 0x1E},
      {"AZERTY m on the ; key", SDL_SCANCODE_SEMICOLON, SDLK_m, 0x32},
      {"AZERTY , on the M key", SDL_SCANCODE_M, SDLK_COMMA, 0x33},
      {"QWERTZ z on the Y key", SDL_SCANCODE_Y, SDLK_z, 0x2C},
      {"AZERTY & stays on the 1 key", SDL_SCANCODE_1, SDLK_AMPERSAND, 0x02},
      {"Cyrillic letter stays in place", SDL_SCANCODE_A, 0x444, 0x1E},
      {"keypad keeps its place", SDL_SCANCODE_KP_1, SDLK_KP_1, 0x4F},
      // Keys the PC has no single code for.
      {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0},
      {"Mute", SDL_SCANCODE_MUTE, SDLK_MUTE, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(SdlKeyToScanCode(c.scancode, c.keycode), c.key) << c.what;
  }
}

struct PlaceCase {
  const char* what;
  int outputWidth, outputHeight, sourceWidth, sourceHeight;
  bool squarePixels, integerScale;
  SDL_Rect place;
};

TEST(SdlHostPicture, PictureKeepsItsAspectCentredInTheWindow) {
  const PlaceCase cases[] = {
      {"4:3 window", 960, 720, 320, 200, false, false, {0, 0, 960, 720}},
      {"wide window: bars left and right", 1280, 720, 320, 200, false, false, {160, 0, 960, 720}},
      {"tall window: bars above and below", 960, 1000, 320, 200, false, false, {0, 140, 960, 720}},
      {"text mode is 4:3 too", 960, 720, 720, 400, false, false, {0, 0, 960, 720}},
      {"square pixels", 960, 720, 320, 200, true, false, {0, 60, 960, 600}},
      {"square-pixel text", 720, 400, 720, 400, true, false, {0, 0, 720, 400}},
      {"integer scale: whole multiples only", 1000, 800, 320, 200, false, true, {20, 40, 960, 720}},
      {"integer scale, square pixels", 1000, 800, 320, 200, true, true, {20, 100, 960, 600}},
      {"integer scale in a window below one size", 300, 200, 320, 200, false, true,
       {17, 0, 266, 200}},
  };
  for (const PlaceCase& c : cases) {
    SDL_Rect place = SdlPictureRect(c.outputWidth, c.outputHeight, c.sourceWidth,
                                    c.sourceHeight, c.squarePixels, c.integerScale);
    EXPECT_EQ(place.x, c.place.x) << c.what;
    EXPECT_EQ(place.y, c.place.y) << c.what;
    EXPECT_EQ(place.w, c.place.w) << c.what;
    EXPECT_EQ(place.h, c.place.h) << c.what;
  }
}

TEST(SdlHostScreenshot, TakesTheFirstFreeNumber) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-001.png");
  WriteFileBytes("Game-001.png", "x");
  WriteFileBytes("Game-003.png", "x");
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-002.png");
  WriteFileBytes("Game-002.png", "x");
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-004.png");
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
#endif
