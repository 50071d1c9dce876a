// The SDL host's own parts: key translation, where the picture goes, what reaches the window
// surface from a frame and what a frame that changed nothing costs, the pace waiter's input,
// screenshot names.
#ifdef HAVE_SDL_HOST
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/pace.h"
#include "hosts/common/render.h"
#include "hosts/hosts.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_picture.h"
#include "hosts/sdl/sdl_shown.h"
#include "hosts/sdl/sdl_surface.h"
#include "hosts/sdl/sdl_waiter.h"
#include "machine/bios/fonts.h"
#include "machine/hardware/keyboard.h"
#include "tests/support/test_support.h"

namespace {

// One key press as SDL reports it, by position (scancode) and by the character it types (keycode),
// with the PC code expected for it. The code sits in the low byte, KeyExtended is or-ed in where
// the E0 prefix is needed, and 0 means the PC gets no key at all.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  uint16_t key;
};

// Both SDL values matter. The typed character wins when a US keyboard types it unshifted: m on the
// semicolon position gives 0x32, the PC's M key. Otherwise the position decides: an ampersand
// needs Shift on the US layout, so it falls back to the 1 key, 0x02, and a Cyrillic letter on the
// A position stays 0x1E. The keypad must go by position too, or its 1 would turn into the digit
// row's 0x02 instead of 0x4F.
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

// A window size and a picture size, with the rectangle in window pixels that the picture must
// fill. Without squarePixels the picture is stretched to 4:3 whatever its own proportions are.
struct PlaceCase {
  const char* what;
  int outputWidth, outputHeight, sourceWidth, sourceHeight;
  bool squarePixels, integerScale;
  SDL_Rect place;
};

TEST(SdlHostPicture, PictureKeepsItsAspectCentredInTheWindow) {
  // The tighter side of the window sets the size and the rest is split evenly. In 1280 x 720 the
  // height allows 720 x 4 / 3 = 960 columns, leaving (1280 - 960) / 2 = 160 on the left. With
  // integerScale the unit for 320 x 200 is 320 x 240, and three of them fit in 1000 x 800. Where
  // not even one fits, as in 300 x 200, the ordinary fit is used, with 266.67 columns rounded down
  // to 266.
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

// The sign's box is a square a sixth of the picture's height, at least 24 pixels, but never larger
// than the picture. The four places reach these limits: a height of 480 gives 80, 1080 gives 180
// and 240 gives 40, while 20 x 15 would ask for 24 and is cut to 15.
TEST(SdlHostPicture, ThePauseSignLiesInTheMiddleOfThePicture) {
  const SDL_Rect places[] = {{0, 0, 640, 480}, {160, 0, 1440, 1080}, {0, 10, 320, 240}, {5, 5, 20, 15}};
  for (const SDL_Rect& place : places) {
    const PauseSign sign = PauseSignFor(place);
    EXPECT_EQ(sign.box.w, sign.box.h);
    EXPECT_EQ(sign.box.w, std::min(std::min(place.w, place.h), std::max(24, place.h / 6)));
    // Both centres are compared doubled, so that no half pixel is lost to integer division. A
    // difference of 1 is then half a pixel, which cannot be avoided when the box and the picture
    // differ by an odd number of pixels.
    EXPECT_LE(std::abs(2 * sign.box.x + sign.box.w - (2 * place.x + place.w)), 1) << "centred across";
    EXPECT_LE(std::abs(2 * sign.box.y + sign.box.h - (2 * place.y + place.h)), 1) << "centred down";
    for (const SDL_Rect& bar : sign.bars) {
      EXPECT_GT(bar.w, 0);
      EXPECT_GE(bar.x, sign.box.x);
      EXPECT_LE(bar.x + bar.w, sign.box.x + sign.box.w);
      EXPECT_GE(bar.y, sign.box.y);
      EXPECT_LE(bar.y + bar.h, sign.box.y + sign.box.h);
    }
    // The sum on the right is the first column after the left bar, so the strict comparison asks
    // for at least one empty column. The order matters as well: bars[0] is the left one.
    EXPECT_GT(sign.bars[1].x, sign.bars[0].x + sign.bars[0].w) << "a gap between the bars";
  }
}

TEST(SdlHostScreenshot, TakesTheFirstFreeNumber) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  // The names are looked for in the current folder, so the test has to move into an empty one. The
  // old folder is kept because the current folder belongs to the whole process and later tests
  // would otherwise run in a deleted one.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-001.png");
  WriteFileBytes("Game-001.png", "x");
  // Number 2 is left free on purpose. The next name must fill that gap, and once 2 is taken it
  // must step over 3 to 4, which shows that the search does not just count the files or go on from
  // the highest number.
  WriteFileBytes("Game-003.png", "x");
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-002.png");
  WriteFileBytes("Game-002.png", "x");
  EXPECT_EQ(FreeScreenshotName("Game"), "Game-004.png");
  // Going back comes before temp is destroyed at the end of the scope. The name checks above are
  // EXPECTs, so a wrong name still gets here.
  ASSERT_EQ(chdir(previous), 0);
}

// A screenshot is the picture at 4:3 (1280 x 960 for mode 13h), each picture pixel as wide as
// every other: rows of one colour stay that colour, only their edges blend.
TEST(SdlHostScreenshot, IsThePictureAt4To3WithTheSharpFiltersPixels) {
  struct Case {
    const char* what;
    int width, height;
    bool squarePixels;
    int outWidth, outHeight;
  };
  // The width is the picture's times a whole number, and the height follows from the aspect: 320 x
  // 4 = 1280 and 1280 x 3 / 4 = 960, or 720 x 2 = 1440 and 1080. A row of mode 13h thus gets 960 /
  // 200 = 4.8 output rows and has to blend at its edges, while with square pixels it gets exactly
  // 4.
  const Case cases[] = {
      {"mode 13h", 320, 200, false, 1280, 960},
      {"the VGA's text screen", 720, 400, false, 1440, 1080},
      {"the EGA's text screen", 640, 350, false, 1280, 960},
      {"mode 13h with square pixels", 320, 200, true, 1280, 800},
  };
  for (const Case& c : cases) {
    // Rows alternately black and white, and the first column red.
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * c.height * 3, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        uint8_t* pixel = &rgb[(static_cast<size_t>(y) * c.width + x) * 3];
        // The red column is set on even and odd rows alike, so blending between rows cannot change
        // it. A value other than pure red in the output could only come from blending across
        // columns.
        if (x == 0) pixel[0] = 255;
        else if (y % 2) pixel[0] = pixel[1] = pixel[2] = 255;
      }
    std::vector<uint8_t> out;
    int width = 0, height = 0;
    ScreenshotPicture(rgb, c.width, c.height, c.squarePixels, out, width, height);
    ASSERT_EQ(width, c.outWidth) << c.what;
    ASSERT_EQ(height, c.outHeight) << c.what;
    ASSERT_EQ(out.size(), static_cast<size_t>(width) * height * 3) << c.what;
    const int across = width / c.width;  // the width is a whole multiple: no column blends
    // Runs of output rows are measured from top to bottom: pure rows are fully black or white,
    // blended ones lie between. shortestPure starts at the full height, so any measured run
    // replaces it, and it keeps that value when no row blends.
    int pureRun = 0, blendedRun = 0, shortestPure = height, longestBlended = 0;
    for (int dy = 0; dy < height; ++dy) {
      const uint8_t* line = &out[static_cast<size_t>(dy) * width * 3];
      for (int dx = 0; dx < across; ++dx) {
        ASSERT_EQ(line[dx * 3], 255) << c.what << ": the red column at row " << dy;
        ASSERT_EQ(line[dx * 3 + 1], 0) << c.what << ": the red column at row " << dy;
      }
      // The green byte of the first pixel right of the red column stands for the whole row, since
      // the picture is grey from there on. The loop below checks that the row really has one value
      // throughout.
      const uint8_t grey = line[across * 3 + 1];
      for (int dx = across; dx < width; ++dx) ASSERT_EQ(line[dx * 3 + 1], grey) << c.what << ": row " << dy;
      if (grey == 0 || grey == 255) {
        // A pure run is recorded late, at the first pure row after the blended rows that ended it,
        // when pureRun still holds its length. The reset must come after this. The last run at the
        // bottom is not recorded, so a row cut short by the picture's edge does not count.
        if (blendedRun > 0 && pureRun > 0 && dy > 0) shortestPure = std::min(shortestPure, pureRun);
        if (blendedRun > 0) pureRun = 0;
        longestBlended = std::max(longestBlended, blendedRun);
        blendedRun = 0;
        ++pureRun;
      } else {
        ++blendedRun;
      }
    }
    // Every picture row is shown in one colour for nearly its whole share of the height, the
    // whole multiple less one row at most, and only its edges blend, over two rows at most.
    const int whole = height / c.height;
    // For mode 13h 960 / 200 rounds down to 4, so a row must stay pure for at least 3 output rows.
    // For the text screen 1080 / 400 gives 2, so 1 is enough.
    EXPECT_GE(shortestPure, whole - 1) << c.what;
    EXPECT_LE(longestBlended, 2) << c.what;
  }
}

// ---- The picture shown: a frame compared tile by tile, and what reaches the surface ----------

std::unique_ptr<Frame> GraphicsFrame() {
  // A picture in which neighbours always differ, so that a pixel taken from the wrong place shows.
  // Going right adds 13 to the colour number; going down adds 320 x 13 + 1 = 4161, which is 65 in
  // a byte. The 256 colours are distinct because the red byte is the colour number itself.
  auto frame = std::make_unique<Frame>();
  frame->mode = FrameMode::Graphics;
  for (int i = 0; i < 256; ++i) {
    frame->palette[i][0] = static_cast<uint8_t>(i);
    frame->palette[i][1] = static_cast<uint8_t>(255 - i);
    frame->palette[i][2] = static_cast<uint8_t>(i * 7);
  }
  for (int i = 0; i < GraphicsWidth * GraphicsHeight; ++i) frame->pixels[i] = static_cast<uint8_t>(i * 13 + i / 320);
  return frame;
}

std::unique_ptr<Frame> TextFrame() {
  auto frame = std::make_unique<Frame>();
  frame->mode = FrameMode::Text;
  frame->font = VgaFont8x16;
  for (int i = 0; i < 16; ++i) {
    frame->palette[i][0] = static_cast<uint8_t>(i * 16);
    frame->palette[i][1] = static_cast<uint8_t>(i * 8);
    frame->palette[i][2] = static_cast<uint8_t>(255 - i * 16);
  }
  // The mask 0x7F keeps bit 7, the blink bit, clear in all cells. The one set afterwards, at
  // column 10 of row 3, is then the only blinking cell, at pixel 10 x 9 = 90, 3 x 16 = 48.
  for (int i = 0; i < TextColumns * TextRows; ++i) {
    frame->cells[i].character = static_cast<uint8_t>(i * 7);  // line-drawing glyphs among them
    frame->cells[i].attribute = static_cast<uint8_t>((i * 5) & 0x7F);
  }
  frame->cells[3 * TextColumns + 10].attribute = 0x8E;  // blinking
  // The cursor stands in column 4 of row 2, so its cell begins at pixel 36, 32. The expected
  // rectangles in the text cases below depend on this and on the blinking cell's place.
  frame->cursor = TextCursor{4, 2, true, 13, 14};
  return frame;
}

// The frame as the captures scan it out, in the picture's pixel format (XRGB8888).
std::vector<uint32_t> ScannedOut(const Frame& frame, bool cursorPhase, bool blinkPhase) {
  // FrameToRgb serves as the reference for the tile and cell drawing: its three bytes a pixel are
  // packed into one word with the top byte 0, so the result can be compared directly with the kept
  // picture.
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  FrameToRgb(frame, rgb.data(), cursorPhase, blinkPhase);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  return pixels;
}

// True in the first half of each period. The cursor uses a period of 16 frames and blinking
// characters 32: at frame 8 only the cursor is off, at 16 the cursor is on again and the
// characters are hidden, and at 24 both are off.
bool Phase(uint64_t number, uint64_t period) { return number % period < period / 2; }

// Partial redraws are right only if a rectangle drawn alone equals the same rectangle cut out of a
// full scan-out. Both are made here with the same phases and compared pixel by pixel.
TEST(SdlHostPicture, APartScannedOutIsThatPartOfTheWholeScanOut) {
  const auto graphics = GraphicsFrame();
  const auto text = TextFrame();
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = (uint32_t{graphics->palette[i][0]} << 16) | (uint32_t{graphics->palette[i][1]} << 8) | graphics->palette[i][2];
  uint32_t textColours[256] = {};
  for (int i = 0; i < 16; ++i) textColours[i] = (uint32_t{text->palette[i][0]} << 16) | (uint32_t{text->palette[i][1]} << 8) | text->palette[i][2];
  struct Case {
    const char* what;
    const Frame* frame;
    const uint32_t* colours;
    bool cursor, blink;
    SDL_Rect part;
  };
  // The parts are chosen at awkward places. The last row of tiles is 8 high because 200 = 12 x 16
  // + 8, and the part at 5, 7 begins inside a character cell both across and down, so the drawing
  // must start in the middle of a glyph.
  const Case cases[] = {
      {"mode 13h, a tile", graphics.get(), colours, false, false, {16, 32, 16, 16}},
      {"mode 13h, the last row of tiles", graphics.get(), colours, false, false, {304, 192, 16, 8}},
      {"mode 13h, the whole picture", graphics.get(), colours, false, false, {0, 0, 320, 200}},
      {"text, the cursor's cell, cursor on", text.get(), textColours, true, false, {36, 32, 9, 16}},
      {"text, the cursor's cell, cursor off", text.get(), textColours, false, true, {36, 32, 9, 16}},
      {"text, a blinking cell shown", text.get(), textColours, false, true, {90, 48, 9, 16}},
      {"text, a blinking cell hidden", text.get(), textColours, true, false, {90, 48, 9, 16}},
      {"text, across cells", text.get(), textColours, true, true, {5, 7, 40, 30}},
      {"text, the whole screen", text.get(), textColours, true, false, {0, 0, 720, 400}},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> whole = ScannedOut(*c.frame, c.cursor, c.blink);
    int width = 0, height = 0;
    FrameSize(*c.frame, width, height);
    std::vector<uint32_t> part(static_cast<size_t>(c.part.w) * c.part.h);
    // The rectangle goes in as two corners, the right and bottom ones exclusive. The last argument
    // is the number of pixels from one output row to the next, here the part's own width because
    // the buffer holds nothing else.
    FrameRectToPixels(*c.frame, c.colours, c.cursor, c.blink, c.part.x, c.part.y, c.part.x + c.part.w,
                      c.part.y + c.part.h, part.data(), static_cast<size_t>(c.part.w));
    int wrong = 0;
    for (int y = 0; y < c.part.h; ++y)
      for (int x = 0; x < c.part.w; ++x)
        wrong += part[y * c.part.w + x] != whole[(c.part.y + y) * width + c.part.x + x];
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

// One change to a frame and what must be reported for it. change is a plain function pointer, so
// the lambdas in the tables cannot capture anything. whole means that the entire picture is
// redrawn, and parts lists the rectangles in the order they must come.
struct ChangeCase {
  const char* what;
  void (*change)(Frame& frame);
  bool changed, whole;
  std::vector<SDL_Rect> parts;
};

// SDL_Rect is a C struct without a comparison operator. As text two lists can be compared in one
// check, order included, and a failure prints both.
std::string Listed(const std::vector<SDL_Rect>& parts) {
  std::string text;
  for (const SDL_Rect& r : parts)
    text += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
            std::to_string(r.h) + "} ";
  return text;
}

// Each case takes the first frame, then the changed one: what changed, and the picture kept is
// exactly the scan-out of the changed frame.
void CheckChanges(std::unique_ptr<Frame> (*make)(), const std::vector<ChangeCase>& cases) {
  for (const ChangeCase& c : cases) {
    // Each case starts with an empty ShownPicture, so the first frame has nothing to be compared
    // with and must come back whole. Changes from one case cannot leak into the next.
    ShownPicture shown;
    ASSERT_TRUE(SetShownFormat(shown, SDL_PIXELFORMAT_RGB888));
    auto frame = make();
    std::vector<SDL_Rect> parts;
    bool whole = false;
    ASSERT_TRUE(TakeFrameChanges(*frame, shown, parts, whole)) << c.what;
    EXPECT_TRUE(whole) << c.what << ": the first frame is drawn whole";
    c.change(*frame);
    // parts and whole still hold the first frame's result here, with whole true. The cases that
    // expect no change therefore also check that the call clears both when there is nothing to
    // draw.
    EXPECT_EQ(TakeFrameChanges(*frame, shown, parts, whole), c.changed) << c.what;
    EXPECT_EQ(whole, c.whole) << c.what;
    EXPECT_EQ(Listed(parts), Listed(c.parts)) << c.what;
    const bool text = frame->mode == FrameMode::Text;
    // The kept picture is checked even when no change was reported, which catches a change that
    // was missed. Graphics frames have no cursor or blinking, so both phases are forced to false
    // for them.
    EXPECT_EQ(shown.pixels, ScannedOut(*frame, text && Phase(frame->number, 16), text && Phase(frame->number, 32)))
        << c.what;
    // The next frame is compared with the one kept: in mode 13h its pixels are the changed frame's.
    if (!text) {
      EXPECT_EQ(std::memcmp(shown.frame.pixels, frame->pixels, sizeof frame->pixels), 0) << c.what;
    }
    SDL_FreeFormat(shown.format);
  }
}

TEST(SdlHostPicture, AGraphicsFrameRedrawsOnlyTheTilesThatChanged) {
  // Graphics frames are compared in tiles of 16 x 16. The pixel at column 40 of row 20 lies in
  // tile column 40 / 16 = 2 and tile row 20 / 16 = 1, which gives the rectangle at 32, 16.
  CheckChanges(GraphicsFrame, {
      {"the same picture again: nothing to present", [](Frame& f) { f.number += 1; }, false, false, {}},
      {"one pixel", [](Frame& f) { f.pixels[20 * 320 + 40] ^= 1; }, true, false, {{32, 16, 16, 16}}},
      {"two tiles side by side: one run",
       [](Frame& f) {
         // Columns 15 and 16 are neighbours on either side of a tile edge, so two tiles change.
         // They must come out as one rectangle 32 wide instead of two.
         f.pixels[5 * 320 + 15] ^= 1;
         f.pixels[5 * 320 + 16] ^= 1;
       },
       true, false, {{0, 0, 32, 16}}},
      {"tiles apart, and in the short last row",
       [](Frame& f) {
         // Column 100 is in tile 6, at 96, too far from tile 0 to join its run. The last pixel,
         // column 319 of row 199, falls in the tile at 304, 192, which must be cut to 8 rows so
         // that nothing is read below the picture.
         f.pixels[0] ^= 1;
         f.pixels[100] ^= 1;
         f.pixels[199 * 320 + 319] ^= 1;
       },
       true, false, {{0, 0, 16, 16}, {96, 0, 16, 16}, {304, 192, 16, 8}}},
      {"a mode change redraws all",
       [](Frame& f) {
         // GraphicsFrame sets no font, and text cannot be scanned out without one. The picture's
         // size changes with the mode, from 320 x 200 to 720 x 400, so the kept pixels are no use
         // for comparison.
         f.mode = FrameMode::Text;
         f.font = VgaFont8x16;
       },
       true, true, {{0, 0, 720, 400}}},
  });
}

// Black, with colour 5 at three places and colour 6 at one, as a fade sees a picture.
std::unique_ptr<Frame> SparseFrame() {
  auto frame = std::make_unique<Frame>();
  frame->mode = FrameMode::Graphics;
  // Colour 0 stays black and the other 255 all get the same grey. What counts is therefore which
  // colour number a pixel has, since colours 5 and 6 look alike until one of them is changed.
  for (int i = 1; i < 256; ++i) frame->palette[i][0] = frame->palette[i][1] = frame->palette[i][2] = 40;
  // The first two pixels, columns 40 and 60 of row 20, lie in neighbouring tiles at 32 and 48 and
  // give one run 32 wide. The third is in the short last row of tiles.
  for (int at : {20 * 320 + 40, 20 * 320 + 60, 199 * 320 + 319}) frame->pixels[at] = 5;
  frame->pixels[100 * 320 + 100] = 6;
  return frame;
}

TEST(SdlHostPicture, AColourChangeRedrawsOnlyTheTilesThatShowIt) {
  // A palette change leaves the pixel bytes alone, so it has to be traced to the tiles that
  // contain the colour. Colour 7 is in no tile and causes no drawing. Black is in all of them:
  // that gives 13 runs, one for each row of tiles, since runs are joined across but not down.
  CheckChanges(SparseFrame, {
      {"colour 5 darker: its tiles", [](Frame& f) { f.palette[5][0] = 39; }, true, false,
       {{32, 16, 32, 16}, {304, 192, 16, 8}}},
      {"colour 5 and a pixel elsewhere", [](Frame& f) { f.palette[5][2] = 0; f.pixels[150 * 320] = 9; }, true, false,
       {{32, 16, 32, 16}, {0, 144, 16, 16}, {304, 192, 16, 8}}},
      {"a colour no pixel shows: nothing to present", [](Frame& f) { f.palette[7][1] = 0; }, false, false, {}},
      {"every colour but black: every tile that is not all black",
       [](Frame& f) {
         for (int i = 1; i < 256; ++i) f.palette[i][0] = 41;
       },
       true, false, {{32, 16, 32, 16}, {96, 96, 16, 16}, {304, 192, 16, 8}}},
      {"black itself: every tile", [](Frame& f) { f.palette[0][2] = 1; }, true, false,
       {{0, 0, 320, 16}, {0, 16, 320, 16}, {0, 32, 320, 16}, {0, 48, 320, 16}, {0, 64, 320, 16},
        {0, 80, 320, 16}, {0, 96, 320, 16}, {0, 112, 320, 16}, {0, 128, 320, 16}, {0, 144, 320, 16},
        {0, 160, 320, 16}, {0, 176, 320, 16}, {0, 192, 320, 8}}},
  });
}

// The VGA font with the letter A changed.
const uint8_t* OtherFont() {
  // The array is static because the frame keeps only a pointer to it. Copying the original again
  // on each call makes the result the same every time; without that a second call would flip the
  // row back.
  static uint8_t font[sizeof VgaFont8x16];
  std::memcpy(font, VgaFont8x16, sizeof font);
  // A glyph takes 16 bytes, one for each of its rows, so this inverts row 5 of the letter A.
  font['A' * 16 + 5] ^= 0xFF;
  return font;
}

TEST(SdlHostPicture, ATextFrameRedrawsOnlyTheCellsThatChanged) {
  // Text is compared by cells of 9 x 16 instead of tiles. Cell 79 is the last of the top row, at
  // 79 x 9 = 711. Moving the cursor from column 4 to 5 touches two neighbouring cells, joined into
  // one run of 18. Characters are drawn with the first 16 colours, so a change to colour 40 is
  // ignored, while one to colour 3 redraws the screen without looking for its users.
  CheckChanges(TextFrame, {
      {"the same screen, cursor and blink in the same phase", [](Frame& f) { f.number = 3; }, false, false, {}},
      {"a character", [](Frame& f) { f.cells[TextColumns + 2].character ^= 1; }, true, false, {{18, 16, 9, 16}}},
      {"an attribute", [](Frame& f) { f.cells[79].attribute ^= 0x10; }, true, false, {{711, 0, 9, 16}}},
      {"the cursor blinks off", [](Frame& f) { f.number = 8; }, true, false, {{36, 32, 9, 16}}},
      {"blinking characters turn, the cursor in the same phase: the blinking cell only",
       [](Frame& f) { f.number = 16; }, true, false, {{90, 48, 9, 16}}},
      {"both turn: the cursor's cell and the blinking cell",
       [](Frame& f) { f.number = 24; }, true, false, {{36, 32, 9, 16}, {90, 48, 9, 16}}},
      {"the cursor moves: its old and new cells",
       [](Frame& f) { f.cursor.column = 5; }, true, false, {{36, 32, 18, 16}}},
      {"the cursor changes shape", [](Frame& f) { f.cursor.top = 0; }, true, false, {{36, 32, 9, 16}}},
      {"the cursor switched off", [](Frame& f) { f.cursor.enabled = false; }, true, false, {{36, 32, 9, 16}}},
      {"a colour of the 16 redraws all", [](Frame& f) { f.palette[3][0] ^= 8; }, true, true, {{0, 0, 720, 400}}},
      {"a colour beyond the 16 changes nothing", [](Frame& f) { f.palette[40][0] ^= 8; }, false, false, {}},
      {"another font redraws all", [](Frame& f) { f.font = OtherFont(); }, true, true, {{0, 0, 720, 400}}},
  });
}

// The surface after a run of frames, each drawn in its changed parts only, is the whole of
// the last frame scaled nearest-neighbour into its place, black around it.
TEST(SdlHostPicture, TheSurfaceShowsTheLastFrameExactlyAfterPartialUpdates) {
  struct Case {
    const char* what;
    int width, height;
    bool squarePixels, integerScale;
    std::unique_ptr<Frame> (*make)();
  };
  // The sizes cover different paths: exact multiples, bars at the sides (960 columns in 1100 leave
  // 70 on each), bars all round, and a scale of 700 / 320 = 2.1875 where the picture's pixels come
  // out 2 or 3 wide. A part's edges must be rounded there exactly as in a full drawing, or seams
  // would stay behind.
  const Case cases[] = {
      {"4:3, three times", 960, 720, false, false, GraphicsFrame},
      {"bars left and right", 1100, 720, false, false, GraphicsFrame},
      {"integer scale with bars around", 1000, 800, false, true, GraphicsFrame},
      {"square pixels, a size between multiples", 700, 500, true, false, GraphicsFrame},
      {"text mode in a 4:3 window", 960, 720, false, false, TextFrame},
  };
  for (const Case& c : cases) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr);
    ShownPicture shown;
    ASSERT_TRUE(SetShownFormat(shown, surface->format->format));
    auto frame = c.make();
    std::vector<SDL_Rect> parts, drawn;
    bool whole = false;
    for (int step = 0; step < 40; ++step) {
      if (TakeFrameChanges(*frame, shown, parts, whole))
        DrawToSurface(surface, shown, parts, whole, c.squarePixels, c.integerScale, ScaleFilter::Nearest, drawn);
      // Only the first drawing may cover the window's full width, bars included. From then on the
      // bars are already black and the drawn rectangles must be narrower; a full redraw at each
      // step would give the right picture but fail here.
      EXPECT_EQ(drawn.size() == 1 && drawn[0].w == c.width, step == 0) << c.what << " step " << step;
      frame->number += 3;
      if (frame->mode == FrameMode::Graphics) {
        // Nine rows in one column, moving 5 rows down and 7 columns right at each step, so that
        // the change often crosses a tile edge: step 2 covers rows 10 to 18. The remainder by 200
        // wraps the rows at the bottom, and the last column used is 39 x 7 = 273.
        for (int y = 0; y < 9; ++y) frame->pixels[(step * 5 + y) % 200 * 320 + step * 7] = static_cast<uint8_t>(step);
      } else {
        // The last cell is 39 x 41 = 1599, within the 2000 of the screen. Together with the moving
        // cursor and the frame number going up by 3, cells change for several reasons in the same
        // frame.
        frame->cells[step * 41].character ^= 0x55;
        frame->cursor.column = static_cast<uint8_t>(step);
      }
    }
    const bool text = frame->mode == FrameMode::Text;
    // The comparison uses the kept frame, because the loop changes *frame once more after its last
    // drawing and that change never reaches the surface.
    const std::vector<uint32_t> expected =
        ScannedOut(shown.frame, text && Phase(shown.frame.number, 16), text && Phase(shown.frame.number, 32));
    const SDL_Rect place = SdlPictureRect(c.width, c.height, shown.width, shown.height, c.squarePixels, c.integerScale);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The pitch is in bytes and may be larger than the width times 4, so rows are found
        // through it. The mask drops the unused top byte, whose value does not matter.
        const uint32_t got = static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF;
        const bool inside = x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
        // Nearest-neighbour rounds down: at three times the size, window column 5 shows picture
        // column 5 x 320 / 960 = 1. Outside the picture's place the window has to be black.
        const uint32_t want =
            inside ? expected[static_cast<size_t>((y - place.y) * shown.height / place.h) * shown.width +
                              (x - place.x) * shown.width / place.w]
                   : 0;
        wrong += got != want;
      }
    EXPECT_EQ(wrong, 0) << c.what;
    SDL_FreeFormat(shown.format);
    SDL_FreeSurface(surface);
  }
}

// Sharp and smooth scaling: every picture pixel covers the same width of the window, to within
// a sixth of a window pixel (nearest-neighbour, at a fit between whole multiples, is off by up
// to half of one: columns 4 or 5 wide), and at a whole multiple sharp is nearest-neighbour exactly.
TEST(SdlHostPicture, SharpScalingGivesEveryPixelTheSameWidth) {
  // One axis at a time: size picture pixels spread over placed window pixels. even tells whether
  // the spread is expected to stay within a sixth of a window pixel, and the nearest-neighbour
  // case is there to show that the measure can tell the difference.
  struct Case {
    const char* what;
    int size, placed;
    ScaleFilter filter;
    bool even;
  };
  const Case cases[] = {
      {"columns full screen at 1080 lines, sharp", 320, 1440, ScaleFilter::Sharp, true},
      {"rows full screen at 1080 lines, sharp", 200, 1080, ScaleFilter::Sharp, true},
      {"rows of a 4:3 window three times the size, sharp", 200, 720, ScaleFilter::Sharp, true},
      {"text columns at 4:3, sharp", 720, 960, ScaleFilter::Sharp, true},
      {"rows shrunk, smooth", 400, 300, ScaleFilter::Smooth, true},
      {"columns full screen, smooth", 320, 1440, ScaleFilter::Smooth, true},
      {"columns full screen, nearest: 4 or 5 wide", 320, 1440, ScaleFilter::Nearest, false},
  };
  for (const Case& c : cases) {
    AxisScale scale;
    MakeAxisScale(c.size, c.placed, c.filter, scale);
    ASSERT_EQ(scale.source.size(), static_cast<size_t>(c.placed)) << c.what;
    // cover adds up how much of the window each picture pixel fills. The spare entry at the end
    // takes the zero share of the pixel after the last one, so the loop below can write to source
    // + 1 without a test.
    std::vector<double> cover(static_cast<size_t>(c.size) + 1, 0.0);
    for (int d = 0; d < c.placed; ++d) {
      ASSERT_GE(scale.source[d], 0) << c.what;
      // A window pixel mixes source with the pixel after it, weight being the second one's share
      // out of 256. With a weight above 0 that second pixel must exist; with 0 the source may be
      // the last pixel.
      ASSERT_LT(scale.source[d] + (scale.weight[d] > 0 ? 1 : 0), c.size) << c.what;
      if (d > 0) {
        ASSERT_GE(scale.source[d], scale.source[d - 1]) << c.what;
      }
      cover[scale.source[d]] += (256 - scale.weight[d]) / 256.0;
      cover[scale.source[d] + 1] += scale.weight[d] / 256.0;
    }
    double widest = 0, narrowest = 1e9;
    for (int i = 1; i + 1 < c.size; ++i) {  // the edges keep what falls beyond them
      widest = std::max(widest, cover[i]);
      narrowest = std::min(narrowest, cover[i]);
    }
    const double width = static_cast<double>(c.placed) / c.size;
    // At 1440 / 320 = 4.5 nearest-neighbour gives widths of 4 and 5, half a pixel off, so it
    // counts as uneven. The blending filters must stay between about 4.33 and 4.67.
    EXPECT_EQ(widest - width < 1.0 / 6 && width - narrowest < 1.0 / 6, c.even)
        << c.what << ": from " << narrowest << " to " << widest << " for " << width;
  }
  // At whole multiples the window's pixel edges fall on the picture's, so there is nothing to
  // blend. Comparing the weights as well as the sources shows that the sharp filter leaves no
  // small remainder there.
  for (const int factor : {1, 2, 3, 5}) {
    AxisScale sharp, nearest;
    MakeAxisScale(320, 320 * factor, ScaleFilter::Sharp, sharp);
    MakeAxisScale(320, 320 * factor, ScaleFilter::Nearest, nearest);
    EXPECT_EQ(sharp.source, nearest.source) << factor << " times";
    EXPECT_EQ(sharp.weight, nearest.weight) << factor << " times";
  }
}

// With a filter that blends, a changed pixel changes the window's pixels on both sides of its
// edges: after a run of frames drawn in their changed parts only, the surface is the last frame
// drawn whole.
TEST(SdlHostPicture, BlendedPartsAddUpToTheWholePicture) {
  for (const ScaleFilter filter : {ScaleFilter::Sharp, ScaleFilter::Smooth}) {
    for (auto make : {GraphicsFrame, TextFrame}) {
      // This size is 4:3, so the picture fills it without bars. Mode 13h is scaled by 4.5 and 5.4,
      // text by 2 and 2.7, so at least one direction falls between multiples and blends in both
      // modes.
      constexpr int Width = 1440, Height = 1080;
      SDL_Surface* parts = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888);
      SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888);
      ASSERT_NE(parts, nullptr);
      ASSERT_NE(whole, nullptr);
      ShownPicture shown;
      ASSERT_TRUE(SetShownFormat(shown, parts->format->format));
      auto frame = make();
      std::vector<SDL_Rect> changed, drawn;
      bool all = false;
      for (int step = 0; step < 30; ++step) {
        if (TakeFrameChanges(*frame, shown, changed, all))
          DrawToSurface(parts, shown, changed, all, false, false, filter, drawn);
        frame->number += 3;
        // The exclusive or always changes the pixel, so each step has something to draw. The
        // column goes up by 11 and ends at 29 x 11 = 319, the picture's right edge, where a
        // blended part has no neighbour on one side.
        if (frame->mode == FrameMode::Graphics)
          for (int y = 0; y < 9; ++y) frame->pixels[(step * 5 + y) % 200 * 320 + step * 11] ^= 0x5A;
        else
          frame->cells[step * 43].character ^= 0x55;
      }
      // Both surfaces are drawn from the same kept picture, so the frame's last change, which was
      // not taken, is missing from both. With the whole flag set the list of parts may be empty.
      DrawToSurface(whole, shown, {}, true, false, false, filter, drawn);
      int wrong = 0;
      for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
          wrong += (static_cast<const uint32_t*>(parts->pixels)[y * parts->pitch / 4 + x] & 0xFFFFFF) !=
                   (static_cast<const uint32_t*>(whole->pixels)[y * whole->pitch / 4 + x] & 0xFFFFFF);
      EXPECT_EQ(wrong, 0) << (filter == ScaleFilter::Sharp ? "sharp" : "smooth") << ", "
                          << (frame->mode == FrameMode::Graphics ? "mode 13h" : "text");
      SDL_FreeFormat(shown.format);
      SDL_FreeSurface(parts);
      SDL_FreeSurface(whole);
    }
  }
}

// The sharp filter's pixel in the window: the four picture pixels around it, each colour byte
// mixed as (a x (256 - w) + b x w) / 256 rounded down, first along the row, then between the two
// rows, by the weights of the column and the row.
TEST(SdlHostPicture, TheSharpFilterMixesEachWindowPixelFromItsFourPicturePixels) {
  struct Case {
    const char* what;
    int width, height;
  };
  const Case cases[] = {
      {"full screen at 1920 x 1080: 4.5 columns and 5.4 rows a pixel", 1920, 1080},
      {"a window between multiples, bars left and right", 1000, 700},
  };
  // Each colour byte is mixed by itself. The two weights add up to 256, so a result is at most 255
  // and cannot spill into the next colour. Rounding is down: 0 and 255 at weight 128 give 32640 /
  // 256 = 127.
  auto mix = [](uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8)
      mixed |= ((((a >> shift) & 0xFF) * (256 - weight) + ((b >> shift) & 0xFF) * weight) / 256) << shift;
    return mixed;
  };
  const auto frame = GraphicsFrame();
  for (const Case& c : cases) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr);
    ShownPicture shown;
    ASSERT_TRUE(SetShownFormat(shown, surface->format->format));
    std::vector<SDL_Rect> parts, drawn;
    bool whole = false;
    ASSERT_TRUE(TakeFrameChanges(*frame, shown, parts, whole));
    DrawToSurface(surface, shown, parts, whole, false, false, ScaleFilter::Sharp, drawn);
    const std::vector<uint32_t> picture = ScannedOut(*frame, false, false);
    const SDL_Rect place = SdlPictureRect(c.width, c.height, 320, 200, false, false);
    AxisScale columns, rows;
    MakeAxisScale(320, place.w, ScaleFilter::Sharp, columns);
    MakeAxisScale(200, place.h, ScaleFilter::Sharp, rows);
    // The second pixel of a pair can lie just past the last column or row when its weight is 0. It
    // does not count then, but it is still read, so the position is held at 319 and 199.
    auto at = [&](int x, int y) { return picture[static_cast<size_t>(std::min(y, 199)) * 320 + std::min(x, 319)]; };
    int wrong = 0, blended = 0;
    for (int dy = 0; dy < place.h; ++dy)
      for (int dx = 0; dx < place.w; ++dx) {
        const int sx = columns.source[dx], sy = rows.source[dy];
        const uint32_t wx = columns.weight[dx], wy = rows.weight[dy];
        // Rounding happens after each mix, so mixing down first and then across could differ by
        // one. The expected value must follow the same order as the drawing to match exactly.
        const uint32_t want = mix(mix(at(sx, sy), at(sx + 1, sy), wx), mix(at(sx, sy + 1), at(sx + 1, sy + 1), wx), wy);
        const uint32_t got =
            static_cast<const uint32_t*>(surface->pixels)[(place.y + dy) * surface->pitch / 4 + place.x + dx];
        wrong += (got & 0xFFFFFF) != want;
        // Counts the pixels that mix in both directions at once. If the scales were whole
        // multiples the comparison above would hold without testing any mixing, and the count
        // would be 0.
        blended += wx != 0 && wy != 0;
      }
    EXPECT_EQ(wrong, 0) << c.what;
    EXPECT_GT(blended, 0) << c.what << ": pixels blended both ways";
    SDL_FreeFormat(shown.format);
    SDL_FreeSurface(surface);
  }
}

// ---- The pace waiter ---------------------------------------------------------------------

std::vector<std::pair<VirtualTime, uint16_t>> QueuedKeys;
// Stands in as the key listener while the waiter runs. Releases are left out, so the list has one
// entry for one press.
void RecordKey(VirtualTime when, uint16_t key, bool down) {
  if (down) QueuedKeys.emplace_back(when, key);
}

// Waits until the deadline, and a key pressed meanwhile is queued at the virtual time it came.
TEST(SdlHostPace, TheWaiterQueuesAKeyAtTheTimeItCame) {
  // The drivers have to be chosen before SDL starts, since it reads these variables when it opens
  // video and sound. The dummy ones need neither a display nor a sound card.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartTestMachine();
  HostInterface host;
  ASSERT_TRUE(OpenSdlHost(host, "test"));
  // Ties the current virtual time to the current wall time. PacedTime converts by this below, so
  // it must come before the deadline is worked out.
  StartPacing(MachineTime());
  QueuedKeys.clear();
  KeyEventListener = RecordKey;
  const VirtualTime now = MachineTime();
  const uint64_t start = WallNanoseconds(), deadline = start + 60 * 1000000ull;
  uint64_t pressedAfter = 0;
  std::thread presser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Read before the event is pushed, so it is a lower bound for the key's time. The main thread
    // looks at it only after the join, so the two threads do not touch it at once.
    pressedAfter = WallNanoseconds();
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    event.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&event);
  });
  SdlWaitForWallClock(deadline, now);
  const uint64_t returned = WallNanoseconds();
  presser.join();
  KeyEventListener = nullptr;
  EXPECT_GE(returned, deadline) << "the waiter returns at the deadline, not before";
  // An ASSERT, because the checks after it index the list. It comes after the join: leaving the
  // function with the thread still running would end the program.
  ASSERT_EQ(QueuedKeys.size(), 1u);
  EXPECT_EQ(QueuedKeys[0].second, 0x1E);
  // The key comes about 20 ms into a wait of 60 ms. Its time must lie between the press and the
  // deadline, so stamping it with the virtual time at the start of the wait, or with a time after
  // the frame, would fail.
  EXPECT_GE(QueuedKeys[0].first, PacedTime(pressedAfter, now)) << "not before it was pressed";
  EXPECT_LE(QueuedKeys[0].first, PacedTime(deadline, now)) << "before the frame the waiter waits for";
  EXPECT_GT(QueuedKeys[0].first, now);
  host.Stop(0);
}

// The sound is handed to the device once a burst of the PC's, before the host sleeps. Silence
// caught up on in one go (after a key wait slept through) is not queued while the device is
// dry: the first sound after it waits only the cushion, not the silence too.
TEST(SdlHostAudio, SilenceIsNotQueuedBeforeTheFirstSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostInterface host;
  OpenSdlAudio(host);
  ASSERT_GT(host.audioRate, 0u);
  // A fiftieth of a second, 20 ms, counted in samples like SdlAudioQueued. The pieces below are 10
  // ms long, so five of them make 50 ms, more than the whole cushion.
  const size_t cushion = host.audioRate / 50;
  const std::vector<int16_t> silence(host.audioRate / 100, 0), sound(host.audioRate / 100, 1000);
  for (int piece = 0; piece < 5; ++piece) host.AudioSamples(silence.data(), silence.size());
  FlushSdlAudio();
  EXPECT_EQ(SdlAudioQueued(), 0u) << "50 ms of silence";
  host.AudioSamples(silence.data(), silence.size() / 2);
  host.AudioSamples(sound.data(), sound.size());
  EXPECT_EQ(SdlAudioQueued(), 0u) << "gathered until the flush";
  FlushSdlAudio();
  // The limit is 20 + 10 = 30 ms. Queuing the 55 ms of silence as well would exceed it and delay
  // the sound by that much. The lower bound is only half the cushion, since the device may already
  // have played some of it.
  EXPECT_LE(SdlAudioQueued(), cushion + sound.size()) << "the cushion and the sound, no more";
  EXPECT_GT(SdlAudioQueued(), cushion / 2);
  host.AudioSamples(silence.data(), silence.size());
  FlushSdlAudio();
  EXPECT_GT(SdlAudioQueued(), cushion) << "silence after a sound is queued as it comes";
  CloseSdlAudio();
}

// The device sleeps from the start until the first sound, and again once a silence of 5 s has
// come and the queue has played out; the next sound wakes it and is queued.
TEST(SdlHostAudio, TheDeviceSleepsThroughSilence) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostInterface host;
  OpenSdlAudio(host);
  ASSERT_GT(host.audioRate, 0u);
  const std::vector<int16_t> silence(host.audioRate / 100, 0), sound(host.audioRate / 100, 1000);
  // Hands over a number of 10 ms pieces and then flushes once, as one burst. With 0 pieces it is a
  // flush alone, which lets the sound code look at its queue again without adding to the silence.
  auto give = [&](const std::vector<int16_t>& samples, int pieces) {
    for (int piece = 0; piece < pieces; ++piece) host.AudioSamples(samples.data(), samples.size());
    FlushSdlAudio();
  };
  // The dummy driver uses up the queue in real time, so the test has to wait for it. The limit of
  // about 2 s keeps a device that never drains from hanging the run.
  auto playOut = [] {
    for (int waited = 0; SdlAudioQueued() > 0 && waited < 2000; waited += 5) SDL_Delay(5);
  };
  give(silence, 100);
  EXPECT_FALSE(SdlAudioAwake()) << "a second of silence from the start";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's sound system waits for the first sound";
  give(sound, 1);
  EXPECT_TRUE(SdlAudioAwake()) << "the first sound";
  EXPECT_GT(SdlAudioQueued(), 0u);
  // One piece short of the 5 s. After the queue has run dry and been flushed again the device must
  // still be awake, so an empty queue alone does not put it to sleep. The single piece that
  // follows completes 500 x 10 ms.
  give(silence, 499);
  playOut();
  give(silence, 0);
  EXPECT_TRUE(SdlAudioAwake()) << "4.99 s of silence";
  give(silence, 1);
  EXPECT_FALSE(SdlAudioAwake()) << "5 s of silence, played out";
  give(sound, 1);
  EXPECT_TRUE(SdlAudioAwake()) << "the next sound";
  EXPECT_GT(SdlAudioQueued(), 0u);
  CloseSdlAudio();
  EXPECT_FALSE(SdlAudioAwake());
}

// Without a sound device the first sound finds none: the game goes on silently, the sound it
// makes from then on dropped.
TEST(SdlHostAudio, WithoutADeviceTheGamePlaysSilently) {
  // SDL fails to start a driver it does not know, which gives the same result on a machine with a
  // sound card as on one without.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  HostInterface host;
  OpenSdlAudio(host, false);
  const std::vector<int16_t> sound(host.audioRate / 100, 1000);
  // The first round finds that there is no device. The other two check that later sounds are
  // dropped as well and do not pile up in a queue that nothing would play.
  for (int piece = 0; piece < 3; ++piece) {
    host.AudioSamples(sound.data(), sound.size());
    FlushSdlAudio();
    EXPECT_FALSE(SdlAudioAwake());
    EXPECT_EQ(SdlAudioQueued(), 0u);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the sound system that failed is not left half started";
  CloseSdlAudio();
  // The environment is shared by all tests in the process, so the driver that works is put back
  // for those that follow.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A waiter that sleeps 100 ms past its frame, on purpose or not: the PC then trails the wall
// clock by more than the lag that is forgotten. Waited for on purpose, the schedule stays; else
// the lag is forgotten (the schedule moves on by it).
VirtualTime OnPurposeUntil = 0;
// Takes the place of the real waiter and ignores the wall deadline it is given. Its return value
// tells the pacing up to which virtual time the delay was meant; returning now means that none of
// it was.
VirtualTime SleepPastFrame(uint64_t, VirtualTime now) {
  SleepUntilWall(PacedWall(now + 100 * Milliseconds));
  return OnPurposeUntil != 0 ? OnPurposeUntil : now;
}

TEST(Pace, ALagWaitedForOnPurposeIsNotForgotten) {
  for (const bool onPurpose : {true, false}) {
    OnPurposeUntil = onPurpose ? 100 * Milliseconds : 0;
    SetPaceWaiter(SleepPastFrame);
    StartPacing(0);
    // The wall time that belongs to virtual time 0 shows where the schedule lies. It stays the
    // same as long as the schedule does and moves when a lag is forgotten, so one comparison at
    // the end is enough.
    const uint64_t base = PacedWall(0);
    KeepPace(1 * Milliseconds);  // ahead of the wall clock: the waiter sleeps 100 ms past it
    // The waiter slept until virtual time 1 + 100 = 101 ms, so at 2 ms the PC is 99 ms late. That
    // is still before the 100 ms marked as on purpose, so in the first round the lag is kept to be
    // caught up.
    KeepPace(2 * Milliseconds);  // about 99 ms behind
    EXPECT_EQ(PacedWall(0) == base, onPurpose) << (onPurpose ? "on purpose" : "not on purpose");
  }
  // The waiter is global, so it is taken out again; otherwise a later test that keeps pace would
  // sleep 100 ms too long at each wait.
  SetPaceWaiter(nullptr);
}

}  // namespace
#endif
