// SGP sprite-group files: the walk from record to record, packed records bounded by their
// length, palettes read but not applied, the memory check and refusals.
#include "game/images/sgp.h"
#include "images_fixture.h"

namespace {

using Groups = ImagesTest;

// Records of 127, 251 and 127 bytes: 23 header bytes and 104, 228 and 104 plain pixels.
std::vector<PictureRecord> ThreeRecords() {
  // The records start at offsets 0, 127 and 378, and the file ends at 505. The first and third
  // hold equally many pixels with width and height swapped, and each counts from a different
  // value, so taking one for another shows. Callers get their own copy to damage.
  return {
      {.width = 8, .height = 13, .data = CountingPixels(104, 1)},
      {.width = 12, .height = 19, .data = CountingPixels(228, 50)},
      {.width = 13, .height = 8, .data = CountingPixels(104, 100)},
  };
}

// The records simply follow one another with no index, so the only way to picture n is over the
// lengths of the n - 1 records before it.
std::string GroupFile(const std::vector<PictureRecord>& records) {
  std::string file;
  for (const PictureRecord& record : records) file += record.Bytes();
  return file;
}

TEST_F(Groups, EachPictureIsFoundByWalkingTheRecordLengths) {
  const std::vector<PictureRecord> records = ThreeRecords();
  const std::string file = GroupFile(records);
  ASSERT_EQ(records[0].Bytes().size(), 127u);
  ASSERT_EQ(records[1].Bytes().size(), 251u);
  // 378 is 127 + 251, the sum of the two steps that lead to the third record.
  ASSERT_EQ(file.find(records[2].Bytes()), 378u);
  WriteFile("SET.SGP", file);
  for (uint16_t number = 1; number <= 3; ++number) {
    Sprite sprite;
    Palette palette;
    // The name is given in lower case and without its extension, and must still find SET.SGP.
    LoadGroupSprite("set", number, sprite, palette);
    // Pictures are numbered from 1, the vector from 0.
    const PictureRecord& record = records[number - 1];
    EXPECT_EQ(sprite.Width, record.width) << number;
    EXPECT_EQ(sprite.Height, record.height) << number;
    EXPECT_EQ(SpritePixels(sprite), record.data) << number;
    EXPECT_NE(sprite.SaveBuffer, nullptr) << number;
  }
}

// A length counts its own four bytes, so 4 is the smallest step that moves past the field. Picture
// 1 is nothing but that field, and picture 2 begins at offset 4. It also shows that a record
// merely stepped over needs no valid identification.
TEST_F(Groups, ARecordLengthOfFourStepsToTheNextByte) {
  const PictureRecord picture{.width = 2, .height = 2, .data = CountingPixels(4, 7)};
  WriteFile("SET.SGP", LittleEndian(4, 4) + picture.Bytes());
  Sprite sprite;
  Palette palette;
  LoadGroupSprite("SET", 2, sprite, palette);
  EXPECT_EQ(SpritePixels(sprite), picture.data);
}

TEST_F(Groups, APaletteIsReadIntoTheBufferButNotLoaded) {
  std::vector<PictureRecord> records = ThreeRecords();
  records[1].palette = PaletteBytesOf(3);
  WriteFile("SET.SGP", GroupFile(records));
  // Samples the first component of three colours. The file's palette starts its first three
  // entries with 3, 6 and 9, which loading it would bring here.
  const uint8_t before[3] = {Vga.dac[0][0], Vga.dac[1][0], Vga.dac[2][0]};
  Sprite sprite;
  Palette palette;
  LoadGroupSprite("SET", 2, sprite, palette);
  EXPECT_EQ(PaletteText(palette), PaletteBytesOf(3));
  EXPECT_EQ(SpritePixels(sprite), records[1].data);
  EXPECT_EQ(Vga.dac[0][0], before[0]);
  EXPECT_EQ(Vga.dac[1][0], before[1]);
  EXPECT_EQ(Vga.dac[2][0], before[2]);
  Sprite third;
  // The palette adds 768 bytes to record 2, making it 1019 long, so the third record now starts at
  // 1146 instead of 378.
  LoadGroupSprite("SET", 3, third, palette);  // the walk steps over the palette as well
  EXPECT_EQ(SpritePixels(third), records[2].data);
}

TEST_F(Groups, PackedDataEndsWithItsRecord) {
  // Two pixels of packed data for a picture of four: the next record is not decoded into it.
  std::vector<PictureRecord> records = {
      {.width = 4, .height = 1, .packed = true, .data = Bytes({1, 2})},
      {.width = 2, .height = 1, .packed = true, .palette = PaletteBytesOf(0), .data = Bytes({0xC2, 9})},
      {.width = 3, .height = 1, .data = CountingPixels(3)},
  };
  WriteFile("SET.SGP", GroupFile(records));
  Sprite first, second;
  Palette palette;
  LoadGroupSprite("SET", 1, first, palette);
  // The codes run out after two pixels and the rest are expected to be 0. Reading on would take in
  // the next record's length, 793, whose first bytes are 25 and 3.
  EXPECT_EQ(SpritePixels(first), Bytes({1, 2, 0, 0}));
  LoadGroupSprite("SET", 2, second, palette);
  // The pair 0xC2, 9 is a run that unpacks to two pixels of 9.
  EXPECT_EQ(SpritePixels(second), Bytes({9, 9}));
}

TEST_F(Groups, MemoryForBothBuffersExactlyEnough) {
  WriteFile("SET.SGP", GroupFile({{.width = 8, .height = 2, .data = CountingPixels(16)}}));
  // Each buffer, the pixels and the save buffer, takes 8 * 2 = 16 bytes, so 32 is just enough.
  // Nothing may be left over afterwards.
  LeaveFree(32);
  Sprite sprite;
  Palette palette;
  LoadGroupSprite("SET", 1, sprite, palette);
  EXPECT_EQ(SpritePixels(sprite), CountingPixels(16));
  EXPECT_EQ(MaxAvail(), 0u);
}

using GroupsDeathTest = ImagesTest;

// 24 bytes would hold the pixels but not the save buffer too, so the check must count both. The
// heap is filled inside EXPECT_EXIT, in the child process, and the parent's heap stays as it was.
TEST_F(GroupsDeathTest, OneUnitTooLittleMemoryIsNotEnoughMemory) {
  WriteFile("SET.SGP", GroupFile({{.width = 8, .height = 2, .data = CountingPixels(16)}}));
  EXPECT_EXIT(
      {
        LeaveFree(24);
        ReportScreenOnExit();
        Sprite sprite;
        Palette palette;
        LoadGroupSprite("SET", 1, sprite, palette);
      },
      testing::ExitedWithCode(1), "\\[mode 3\\] \\[Sprite Error:Not Enough Memory\\]");
}

TEST_F(GroupsDeathTest, PicturesBeyondTheLastOrNumberedZeroAreRunTimeErrors) {
  WriteFile("SET.SGP", GroupFile(ThreeRecords()));
  Sprite sprite;
  Palette palette;
  // The walk's third step ends at 505, the end of the file, where there is no header to read.
  EXPECT_EXIT(LoadGroupSprite("SET", 4, sprite, palette), testing::ExitedWithCode(100), "");
  // Zero must fail like a number past the end and not pass for the first picture.
  EXPECT_EXIT(LoadGroupSprite("SET", 0, sprite, palette), testing::ExitedWithCode(100), "");
  EXPECT_EXIT(LoadGroupSprite("NONE", 1, sprite, palette), testing::ExitedWithCode(2), "");
  std::vector<PictureRecord> huge = ThreeRecords();
  // Read as a signed 32-bit number this is -16, a step backwards; the expected read error requires
  // that it not lead to a valid record.
  huge[0].length = 0xFFFFFFF0;  // a step far beyond the end of the file
  WriteFile("HUGE.SGP", GroupFile(huge));
  EXPECT_EXIT(LoadGroupSprite("HUGE", 2, sprite, palette), testing::ExitedWithCode(100), "");
}

TEST_F(GroupsDeathTest, ForeignRecordsAndLengthsBelowFourAreRefused) {
  std::vector<PictureRecord> wrongLength = ThreeRecords();
  // Offset 100 is inside the first record's pixels. The four bytes where the identification should
  // be are 82 to 85, not a length of 3 and "SQU".
  wrongLength[0].length = 100;  // the walk lands inside the first record
  std::vector<PictureRecord> foreign = ThreeRecords();
  // One letter off, in the very record that is asked for.
  foreign[1].identification = Identification("SQV");
  const std::pair<std::string, uint16_t> files[] = {
      {GroupFile(wrongLength), 2},
      {GroupFile(foreign), 2},
      {LittleEndian(3, 4) + GroupFile(ThreeRecords()), 2},
      {LittleEndian(0, 4) + GroupFile(ThreeRecords()), 1},
  };
  for (const auto& [bytes, number] : files) {
    // The same name is rewritten on every pass, before the child process that loads it starts.
    WriteFile("BAD.SGP", bytes);
    EXPECT_EXIT(
        {
          SetVideoMode(3);
          ReportScreenOnExit();
          Sprite sprite;
          Palette palette;
          LoadGroupSprite("BAD", number, sprite, palette);
        },
        testing::ExitedWithCode(1), "\\[mode 3\\] \\[Not a SGP/SQU file\\]");
  }
}

}  // namespace
