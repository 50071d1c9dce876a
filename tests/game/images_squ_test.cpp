// SQU picture files: plain and packed pixels, the palette, the buffered reading of packed data,
// the memory checks, and refusals.
#include "game/images/squ.h"
#include "images_fixture.h"

namespace {

using Pictures = ImagesTest;

// The length field and the unread bytes hold rubbish, so the reader has to take the size from
// width and height: 4 x 3 gives the 12 pixels compared below.
TEST_F(Pictures, APlainPictureIsReadWithItsSizeAndASaveBuffer) {
  PictureRecord record{.width = 4, .height = 3, .data = CountingPixels(12)};
  record.unread = "anything!";  // bytes 0 to 3 and 8 to 16 are not looked at
  record.length = 0xDEADBEEF;
  WriteFile("pic.squ", record.Bytes());  // names are matched without regard to case
  Sprite sprite;
  Palette palette;
  ReadPicture("PIC", sprite, palette, true);
  EXPECT_EQ(sprite.Width, 4);
  EXPECT_EQ(sprite.Height, 3);
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(12));
  ASSERT_NE(sprite.SaveBuffer, nullptr);
  // The save buffer must be a block of its own, or saving a background would overwrite the
  // picture.
  EXPECT_NE(sprite.SaveBuffer, sprite.Pixels);
  // The record carries no palette, and the caller then gets zeros throughout.
  EXPECT_EQ(PaletteText(palette), std::string(PaletteBytes, '\0'));
}

TEST_F(Pictures, WithoutSaveTheSpriteHasNoSaveBuffer) {
  WriteFile("PIC.SQU", PictureRecord{.width = 2, .height = 2, .data = CountingPixels(4)}.Bytes());
  Sprite sprite;
  Palette palette;
  ReadPicture("PIC", sprite, palette, false);
  EXPECT_EQ(sprite.SaveBuffer, nullptr);
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(4));
}

TEST_F(Pictures, ThePaletteIsReadButOnlyLoadPictureLoadsIt) {
  WriteFile("PIC.SQU", PictureRecord{.width = 2, .height = 1, .palette = PaletteBytesOf(5),
                                     .data = CountingPixels(2)}
                           .Bytes());
  // Taken before the read, so that a ReadPicture that touched the DAC would show up as a change in
  // the first component.
  const uint8_t before = Vga.dac[0][0];
  Sprite sprite;
  Palette palette;
  ReadPicture("PIC", sprite, palette, false);
  EXPECT_EQ(PaletteText(palette), PaletteBytesOf(5));
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(2));
  EXPECT_EQ(Vga.dac[0][0], before);

  Sprite title;
  LoadPicture("PIC", title, true);
  EXPECT_EQ(PaletteText(PicturePalette), PaletteBytesOf(5));
  EXPECT_EQ(Vga.dac[0][0], 5);
  // The last component of the last colour is palette byte 255 * 3 + 2 = 767, here (5 + 767) % 64 =
  // 4, so the whole palette must have been loaded.
  EXPECT_EQ(Vga.dac[255][2], (5 + 767) % 64);
  EXPECT_NE(title.SaveBuffer, nullptr);
}

TEST_F(Pictures, LoadPictureWithoutAPaletteLoadsWhatPicturePaletteLastHeld) {
  WriteFile("A.SQU", PictureRecord{.width = 1, .height = 1, .palette = PaletteBytesOf(9),
                                   .data = "\x01"}
                         .Bytes());
  WriteFile("B.SQU", PictureRecord{.width = 1, .height = 1, .data = "\x01"}.Bytes());
  Sprite a, b;
  // With false this fills PicturePalette but leaves the DAC alone, which the check after the mode
  // change relies on.
  LoadPicture("A", a, false);
  SetVideoMode(0x13);  // the default palette again
  EXPECT_NE(Vga.dac[0][0], 9);
  // B has no palette of its own, and PicturePalette must survive reading it: the 9 expected next
  // can only come from A.
  LoadPicture("B", b, true);
  EXPECT_EQ(Vga.dac[0][0], 9);
  EXPECT_EQ(Vga.dac[1][0], 12);  // byte 3 of the palette
}

// The codes are the packed bytes as stored in the file; pixels is the whole expected picture,
// width x height bytes, including those the codes never reach.
struct PackedCase {
  const char* what;
  uint16_t width, height;
  std::string codes;
  std::string pixels;
};

// A byte up to 0xC0 is a pixel by itself; a higher one is a run of (byte - 0xC0) pixels whose
// colour is the next byte. So 0xFF 0x07 makes 63 sevens, 0xC3 9 makes three nines, and a pixel of
// 200 (0xC8) needs the prefix 0xC1. A run code without a colour byte adds nothing.
std::vector<PackedCase> PackedCases() {
  return {
      {"plain codes, 192 as a pixel and runs", 66, 1, Bytes({0x00, 0xC0, 0xC1, 0x05, 0xFF, 0x07}),
       Bytes({0, 192, 5}) + std::string(63, 7)},
      {"a pixel of 200 written as a run of one", 1, 1, Bytes({0xC1, 0xC8}), Bytes({200})},
      {"too few pixels leave the rest 0", 4, 2, Bytes({3, 0xC3, 9}), Bytes({3, 9, 9, 9, 0, 0, 0, 0})},
      {"too many pixels stop at the buffer", 2, 2, Bytes({0xD0, 6, 1, 2, 3}), Bytes({6, 6, 6, 6})},
      {"a run code as the last byte ends the picture", 3, 1, Bytes({4, 0xC5}), Bytes({4, 0, 0})},
      {"empty packed data", 2, 1, "", Bytes({0, 0})},
  };
}

TEST_F(Pictures, PackedDataDecodesCodeByCode) {
  for (const PackedCase& c : PackedCases()) {
    WriteFile("P.SQU",
              PictureRecord{.width = c.width, .height = c.height, .packed = true, .data = c.codes}
                  .Bytes());
    Sprite sprite;
    Palette palette;
    // Asks for a save buffer so that an overrun can be seen. In the 2 x 2 case 0xD0 wants 16 sixes
    // where four fit; the remaining twelve would run through the rounding of the pixel block into
    // the save buffer.
    ReadPicture("P", sprite, palette, true);
    EXPECT_EQ(SpritePixels(sprite), c.pixels) << c.what;
    // The save buffer follows the pixels on the heap: nothing spills into it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sprite.SaveBuffer), 8).find('\x06'),
              std::string::npos)
        << c.what;
  }
}

TEST_F(Pictures, PackedDataAfterAPaletteIsDecoded) {
  // The colour 0xD0 would be a run code in any other place, but after 0xC3 it is taken as it is.
  // Were the palette bytes decoded by mistake, the pixels would begin 1, 2, 3.
  WriteFile("P.SQU", PictureRecord{.width = 3, .height = 1, .packed = true,
                                   .palette = PaletteBytesOf(1), .data = Bytes({0xC3, 0xD0})}
                         .Bytes());
  Sprite sprite;
  Palette palette;
  ReadPicture("P", sprite, palette, false);
  EXPECT_EQ(SpritePixels(sprite), Bytes({0xD0, 0xD0, 0xD0}));
  EXPECT_EQ(PaletteText(palette), PaletteBytesOf(1));
}

// Runs of two: each pair of code bytes makes two pixels, so n bytes of data make n pixels.
std::string RunsOfTwo(size_t bytes) {
  std::string data;
  // Two bytes are added per round, so an odd size would come out one byte longer.
  for (size_t i = 0; data.size() < bytes; ++i) {
    data += static_cast<char>(0xC2);
    // Colours run from 1 to 190 and stay below 0xC0, so they never look like run codes.
    // Neighbouring runs differ, so a byte lost or read twice at a buffer boundary changes the
    // picture.
    data += static_cast<char>(1 + i % 190);
  }
  return data;
}

TEST_F(Pictures, PackedDataEndingAtAMultipleOfTheBufferDecodesCompletely) {
  // The first two sizes end exactly where a buffer ends, the others a little after and before. A
  // size must be an even multiple of 100, since the picture is bytes / 100 wide and 100 high and
  // has to hold as many pixels as there are data bytes.
  for (const size_t bytes : {size_t{PackedBufferBytes}, size_t{2 * PackedBufferBytes},
                             size_t{PackedBufferBytes + 200}, size_t{PackedBufferBytes - 200}}) {
    const std::string data = RunsOfTwo(bytes);
    WriteFile("BIG.SQU", PictureRecord{.width = static_cast<uint16_t>(bytes / 100), .height = 100,
                                       .packed = true, .data = data}
                             .Bytes());
    Sprite sprite;
    Palette palette;
    ReadPicture("BIG", sprite, palette, false);
    std::string expected;
    // The colours sit at the odd offsets, behind their run codes.
    for (size_t i = 0; i < bytes; i += 2) expected += std::string(2, data[i + 1]);
    // Compared inside ASSERT_TRUE so that a failure prints the size and not two strings of
    // thousands of bytes.
    ASSERT_TRUE(SpritePixels(sprite) == expected) << bytes << " bytes";
  }
}

TEST_F(Pictures, NextPackedByteSetsTheEndOnTheLastByteOfTheData) {
  WriteFile("D.BIN", std::string(PackedBufferBytes, 'a') + "bc");
  FileRecord file;
  Assign(file, "D.BIN");
  Reset(file, 1);
  PackedInput input;
  // The length given is far more than the file holds, so the end of the file is what must end the
  // data.
  StartPackedInput(input, file, 0xFFFFFFFF);
  EXPECT_EQ(input.Count, PackedBufferBytes);
  for (int i = 0; i < PackedBufferBytes; ++i) ASSERT_EQ(NextPackedByte(input), 'a');
  // The refill happens while the last 'a' is handed out, not on the following call: the two
  // remaining bytes are already loaded, and Position, which counts from 1, stands on 'b'.
  EXPECT_EQ(input.Count, 2);
  EXPECT_EQ(input.Position, 1);
  EXPECT_EQ(NextPackedByte(input), 'b');
  EXPECT_FALSE(input.EndReached);
  EXPECT_EQ(NextPackedByte(input), 'c');
  // The end is set together with the last byte, so a caller has to use the byte it got before it
  // acts on EndReached.
  EXPECT_TRUE(input.EndReached);
  Close(file);
}

// 255 x 257 = 65535 is the largest value of an unsigned 16-bit size, and both the pixels and the
// save buffer need that much.
TEST_F(Pictures, TheLargestPictureThatFitsIn16BitsIsRead) {
  WriteFile("MAX.SQU",
            PictureRecord{.width = 255, .height = 257, .data = CountingPixels(65535)}.Bytes());
  Sprite sprite;
  Palette palette;
  ReadPicture("MAX", sprite, palette, true);
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(65535));
}

TEST_F(Pictures, MemoryForPixelsAndSaveBufferExactlyEnough) {
  WriteFile("M.SQU", PictureRecord{.width = 8, .height = 4, .data = CountingPixels(32)}.Bytes());
  Sprite sprite;
  Palette palette;
  // 8 x 4 pixels take 32 bytes, and the save buffer as much again: 64 in all, with nothing left
  // over afterwards.
  LeaveFree(64);
  ReadPicture("M", sprite, palette, true);
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(32));
  EXPECT_EQ(MaxAvail(), 0u);
  // Both blocks go back before the second LeaveFree, with the sizes they were allocated with.
  FreeMem(sprite.Pixels, 32);
  FreeMem(sprite.SaveBuffer, 32);
  LeaveFree(32);
  ReadPicture("M", sprite, palette, false);  // without save: half as much
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(32));
}

using PicturesDeathTest = ImagesTest;

TEST_F(PicturesDeathTest, OneUnitTooLittleMemoryIsNotEnoughMemory) {
  WriteFile("M.SQU", PictureRecord{.width = 8, .height = 4, .data = CountingPixels(32)}.Bytes());
  // Each amount is one 8-byte heap unit below the need: 64 - 8 with a save buffer, 32 - 8 without.
  const struct {
    uint32_t free;
    bool withSave;
  } shortages[] = {{56, true}, {24, false}};
  for (const auto& shortage : shortages) {
    // The statement runs in a child process, so the memory taken by LeaveFree is available again
    // in the next round.
    EXPECT_EXIT(
        {
          LeaveFree(shortage.free);
          ReportScreenOnExit();
          Sprite sprite;
          Palette palette;
          ReadPicture("M", sprite, palette, shortage.withSave);
        },
        testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:Not Enough Memory\\]")
        << shortage.free;
  }
}

// Twice 100 bytes are free, but the heap's 8-byte units need 208: the shortage is still reported
// as not enough memory, not as a heap overflow.
TEST_F(PicturesDeathTest, TheHeapsRoundingIsCaughtBeforeTheSecondBuffer) {
  WriteFile("M.SQU", PictureRecord{.width = 10, .height = 10, .data = CountingPixels(100)}.Bytes());
  // The first 100 bytes take up 104, which leaves 96 of the 200 for a second block that needs 104.
  // Comparing 2 x 100 with the free total alone would let this case through.
  EXPECT_EXIT(
      {
        LeaveFree(200);
        ReportScreenOnExit();
        Sprite sprite;
        Palette palette;
        ReadPicture("M", sprite, palette, true);
      },
      testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:Not Enough Memory\\]");
}

TEST_F(PicturesDeathTest, EmptyOrOversizedPicturesAreOutOfBounds) {
  // The large sizes need a product wider than 16 bits: 256 x 256 = 65536 would wrap to 0, and
  // 65535 x 2 = 131070 to 65534, which looks like a size that fits.
  const std::pair<uint16_t, uint16_t> sizes[] = {{0, 5}, {5, 0}, {256, 256}, {65535, 2}};
  for (const auto& [width, height] : sizes) {
    // Three data bytes are far too few for the large sizes, so the bounds check has to come before
    // the pixels are read; otherwise the exit code would be 100.
    WriteFile("O.SQU", PictureRecord{.width = width, .height = height, .data = "abc"}.Bytes());
    EXPECT_EXIT(
        {
          ReportScreenOnExit();
          Sprite sprite;
          Palette palette;
          ReadPicture("O", sprite, palette, false);
        },
        testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:Out of Bounds\\]")
        << width << " x " << height;
  }
}

TEST_F(PicturesDeathTest, AFileWithoutTheSquIdentificationIsRefused) {
  // SQUX starts with the right letters, so the length counts too, and the lower-case squ shows
  // that case matters here, unlike in file names.
  for (const char* id : {"SQUX", "squ", "SGP", ""}) {
    PictureRecord record{.width = 1, .height = 1, .data = "\x01"};
    record.identification = Identification(id);
    WriteFile("X.SQU", record.Bytes());
    // In text mode the line can be read off the screen ...
    EXPECT_EXIT(
        {
          SetVideoMode(3);
          ReportScreenOnExit();
          Sprite sprite;
          LoadPicture("X", sprite, true);
        },
        testing::ExitedWithCode(1), "\\[mode 3\\] \\[Not a SQU file\\]")
        << id;
    // ... and the video mode is left as it is.
    EXPECT_EXIT(
        {
          ReportScreenOnExit();
          Sprite sprite;
          LoadPicture("X", sprite, true);
        },
        testing::ExitedWithCode(1), "\\[mode 13\\]")
        << id;
  }
}

TEST_F(PicturesDeathTest, MissingFilesAndShortReadsAreRunTimeErrors) {
  Sprite sprite;
  Palette palette;
  EXPECT_EXIT(ReadPicture("NONE", sprite, palette, true), testing::ExitedWithCode(2), "");
  // The header is whole, but only 5 of the 16 pixels follow; H.SQU below ends within the header.
  // Both are read errors (100), while a missing file gives 2.
  WriteFile("S.SQU", PictureRecord{.width = 4, .height = 4, .data = "short"}.Bytes());
  EXPECT_EXIT(ReadPicture("S", sprite, palette, true), testing::ExitedWithCode(100), "");
  WriteFile("H.SQU", "SQU");
  EXPECT_EXIT(ReadPicture("H", sprite, palette, true), testing::ExitedWithCode(100), "");
}

}  // namespace
