// The sound start-up: memory for the driver, loading CT-VOICE.DRV, the card's answer, the
// exit step, and the fatal-error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/cpu.h"
#include "machine/dos/heap.h"
#include "machine/internal.h"
#include "machine/hardware/soundblaster.h"
#include "runtime/heap.h"
#include "runtime/system.h"
#include "sound_fixture.h"
#include "tests/support/test_support.h"

namespace {
// One card set-up. The text in what names the test instance, and found is the value
// SoundCardPresent must have after InitSound.
struct CardCase {
  const char* what;
  bool present;
  uint16_t port;
  uint8_t irq;
  uint8_t found;
};

class SoundCardTest : public SoundTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(SoundCardTest, CardFoundOnlyAtPort220hAndIrq7AndTheExitStepFollowsIt) {
  const CardCase& c = GetParam();
  // The machine is powered on before the free memory and the vector are noted, because both belong
  // to the machine that InitSound then changes.
  PowerOnWithCard(c.present, c.port, c.irq);
  const uint32_t freeBefore = MemAvail();
  // On the PC, IRQ 7 arrives as interrupt 8 + 7 = 15, the vector a driver for this card takes
  // over.
  const FarPointer vectorBefore = GetInterruptVector(15);
  InitSound();
  PlaceEffects();
  EXPECT_EQ(SoundCardPresent, c.found) << c.what;
  EXPECT_EQ(*VoiceStatus, 0);
  // 3804 / 8 is 475.5, so the heap gives 476 units, which are 3808 bytes.
  EXPECT_EQ(MemAvail(), freeBefore - 3808) << "3804 bytes in 8-byte units";

  PlayEffect(EffectFire);
  EXPECT_EQ(VoicePlaying(), c.found == 1) << "silent without a working card";
  EXPECT_EQ(*VoiceStatus != 0, c.found == 1) << "the driver keeps the status word while a voice plays";

  RunExitChain();
  if (c.found) {
    EXPECT_EQ(MemAvail(), freeBefore) << "the driver's block is given back";
    EXPECT_FALSE(VoicePlaying()) << "TerminateDriver stopped the voice";
    EXPECT_EQ(GetInterruptVector(15), vectorBefore);
  } else {
    EXPECT_EQ(MemAvail(), freeBefore - 3808) << "without a card the block stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, SoundCardTest,
                         ::testing::Values(CardCase{"A220I7", true, 0x220, 7, 1},
                                           CardCase{"A240I7", true, 0x240, 7, 0},
                                           CardCase{"A220I5", true, 0x220, 5, 0},
                                           CardCase{"None", false, 0x220, 7, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SoundTest, InitSoundLinksItsExitStepInFrontOfTheEarlierOnes) {
  // The static lets the lambda count without a capture. It is set to 0 again because it outlives
  // one run of the test.
  static int calls = 0;
  calls = 0;
  // This link is set before InitSound, so the chain reaches it only through the sound step.
  // RunExitChain clears ExitProc before each step, and the count becomes 1 only if the sound step
  // restores the link.
  ExitProc = [] { ++calls; };
  InitSound();
  PlaceEffects();
  ASSERT_NE(ExitProc, nullptr);
  RunExitChain();
  EXPECT_EQ(calls, 1) << "the sound step put the earlier link back";
}

TEST_F(SoundTest, ABlockWithoutADriverActsAsACardThatDoesNotWork) {
  // The file can be opened and fits its block, so the start-up goes on without a fatal error and
  // only the card counts as absent.
  WriteDriverFile(std::string(200, '\x90'));
  InitSound();
  PlaceEffects();
  EXPECT_EQ(SoundCardPresent, 0);
  PlayEffect(EffectLife);
  EXPECT_FALSE(VoicePlaying());
  RunExitChain();  // nothing is called in the block
}

TEST_F(SoundTest, TheBuiltGameFolderHoldsADriverThatWorks) {
  CopyGameFolder(folder);
  InitSound();
  PlaceEffects();
  EXPECT_EQ(SoundCardPresent, 1);
  const std::string bytes = ReadFileBytes("CT-VOICE.DRV");
  // 3804 bytes is the size of the driver's block; a larger file would end the start-up with an
  // error.
  EXPECT_LE(bytes.size(), 3804u);
}

TEST_F(SoundTest, ExactlyTheBlockSizeOfHeapIsEnough) {
  // The heap holds just the 476 units of 8 bytes that the block of 3804 bytes takes, so nothing is
  // left afterwards.
  PowerOnWithCard(true, 0x220, 7, 3808);
  InitSound();
  PlaceEffects();
  EXPECT_EQ(SoundCardPresent, 1);
  EXPECT_EQ(MemAvail(), 0u);
}

// In a death test: the program's standard output goes to standard error, where EXPECT_EXIT
// looks, and a stand-in for the keyboard's exit step says when it runs.
void ReportOnStandardError() {
  Host.StandardOutput = [](const char* text, size_t length) { std::fwrite(text, 1, length, stderr); };
  ExitProc = [] { std::fputs("keyboard exit step\n", stderr); };
}

// This is part of a regular expression, so the full stops are escaped to match only themselves.
const char* const Remedy = "Remedy and try again\\.  We apologize for any inconvenience\\.\n";

TEST_F(SoundTest, MissingDriverGivesTheTwoLinesAndExitCode1) {
  std::filesystem::remove("CT-VOICE.DRV");
  // The pattern is anchored at both ends: the two lines come first, then the line of the earlier
  // exit step, and nothing else. This also shows that the exit chain still runs after a fatal
  // error.
  EXPECT_EXIT(
      {
        ReportOnStandardError();
        InitSound();
        PlaceEffects();
      },
      ::testing::ExitedWithCode(1),
      std::string("^The Following Error Has Occurred: Cannot Open CT-VOICE\\.DRV\n") + Remedy +
          "keyboard exit step\n$");
}

TEST_F(SoundTest, MissingDriverIsReportedEvenWithoutACard) {
  // The new power-on changes only the machine; the folder from SetUp stays, so the driver file
  // still has to be removed.
  PowerOnWithCard(false);
  std::filesystem::remove("CT-VOICE.DRV");
  EXPECT_EXIT(
      {
        ReportOnStandardError();
        InitSound();
        PlaceEffects();
      },
      ::testing::ExitedWithCode(1), "^The Following Error Has Occurred: Cannot Open CT-VOICE\\.DRV\n");
}

TEST_F(SoundTest, ADriverFileLargerThanItsBlockEndsTheStartUpNamingTheFile) {
  // One byte more than the block holds. The image at the front is a complete driver, so the size
  // alone is the reason for the error.
  std::string bytes(3805, '\0');
  BuildVoiceDriverImage(reinterpret_cast<uint8_t*>(bytes.data()));
  WriteDriverFile(bytes);
  EXPECT_EXIT(
      {
        ReportOnStandardError();
        InitSound();
        PlaceEffects();
      },
      ::testing::ExitedWithCode(1),
      std::string("^The Following Error Has Occurred: CT-VOICE\\.DRV Is Too Large\n") + Remedy +
          "keyboard exit step\n$");
}

TEST_F(SoundTest, AFileOfExactlyTheBlockSizeIsLoaded) {
  std::string bytes(3804, '\0');
  BuildVoiceDriverImage(reinterpret_cast<uint8_t*>(bytes.data()));
  // The mark is set after the image is built, so that the image cannot overwrite it. Finding it at
  // index 3803 shows that the file was loaded to its last byte.
  bytes.back() = '\x5A';
  WriteDriverFile(bytes);
  InitSound();
  PlaceEffects();
  EXPECT_EQ(SoundCardPresent, 1);
  EXPECT_EQ(VoiceDriverBlock[3803], 0x5A);
}

struct MemoryCase {
  const char* what;
  uint32_t heap;
  bool fragment;  // free the heap in two pieces of less than the block each
  const char* message;
};

class SoundMemoryTest : public SoundTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(SoundMemoryTest, TooLittleMemoryIsReportedByName) {
  const MemoryCase& c = GetParam();
  PowerOnWithCard(true, 0x220, 7, c.heap);
  if (c.fragment) {
    // With a heap of 6000 bytes the pieces are 3000, 8 and 2992. The 8 bytes in the middle are
    // never released and keep the two free pieces from joining: 5992 bytes are free in total, but
    // neither piece can hold 3804.
    uint8_t* first = HeapAllocate(3000);
    HeapAllocate(8);
    uint8_t* rest = HeapAllocate(HeapLargestFreeBlock());
    HeapRelease(first, 3000);
    HeapRelease(rest, c.heap - 3008);
  }
  EXPECT_EXIT(
      {
        ReportOnStandardError();
        InitSound();
        PlaceEffects();
      },
      ::testing::ExitedWithCode(1),
      std::string("^The Following Error Has Occurred: ") + c.message + "\n" + Remedy +
          "keyboard exit step\n$");
}

// 3800 bytes are one unit short of 3808, so the total is too small. The 6000 bytes are enough in
// total, and only the allocation in one piece fails, which has its own message.
INSTANTIATE_TEST_SUITE_P(
    Heaps, SoundMemoryTest,
    ::testing::Values(MemoryCase{"OneUnitTooLittle", 3800, false, "Not Enough Memory"},
                      MemoryCase{"EnoughInTotalInPieces", 6000, true, "Memory Allocation Error"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SoundTest, FatalErrorCutsTheMessageAt255Characters) {
  // The line break right after x{255} makes the pattern fail for a longer message as well as for a
  // shorter one.
  EXPECT_EXIT(
      {
        ReportOnStandardError();
        FatalError(std::string(300, 'x'));
      },
      ::testing::ExitedWithCode(1),
      "^The Following Error Has Occurred: x{255}\n");
}
}  // namespace

namespace {
// The whole program: without its driver file the game ends at start-up with the two lines.
TEST(SoundEndToEndTest, TheGameWithoutCtVoiceDrvWritesTheTwoLinesAndExitsWith1) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  CopyGameFolder(folder);
  std::filesystem::remove(std::filesystem::path(folder) / "CT-VOICE.DRV");
  // Both settings must give the same output, because the driver file is loaded before the card
  // matters. The text is compared as it is here, without the escapes of a regular expression.
  for (const char* card : {"A220 I7", "none"}) {
    const ProgramRun run = RunHeadless("Zanbrel", folder, "", {}, {{"PC_SOUNDBLASTER", card}});
    EXPECT_EQ(run.exitCode, 1) << card;
    EXPECT_EQ(run.output,
              "The Following Error Has Occurred: Cannot Open CT-VOICE.DRV\n"
              "Remedy and try again.  We apologize for any inconvenience.\n")
        << card;
  }
}
}  // namespace
