// The six built-in effects and when they play: SoundOn, cut-offs, the clear sound when idle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/hardware/soundblaster.h"
#include "play_fixture.h"
#include "runtime/system.h"
#include "sound_fixture.h"
#include "tests/support/test_support.h"

namespace {
// Indexed with the Effect value, so the order must follow that of the enumeration.
const char* const EffectNames[] = {"Death", "Clear", "Fire", "Shield", "Speed", "Life"};

// The expected contents of one effect. The file size is 32 bytes in front of the samples, the
// samples and one end byte: 32 + 693 + 1 = 726 for the clear sound.
struct FileCase {
  Effect effect;
  uint8_t timeConstant;
  uint32_t samples;
  uint32_t fileSize;
};

class EffectFileTest : public SoundTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(EffectFileTest, IsACompleteVoiceFileOfItsRateAndLength) {
  const FileCase& c = GetParam();
  InitSound();
  PlaceEffects();
  const uint8_t* file = EffectFile(c.effect);
  ASSERT_EQ(EffectFileSize(c.effect), c.fileSize);
  EXPECT_EQ(std::memcmp(file, "Creative Voice File\x1A", 20), 0);
  const uint8_t header[] = {0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11, 0x01};
  EXPECT_EQ(std::memcmp(file + 20, header, sizeof header), 0);
  // The block's length is stored in three bytes, low byte first. It counts the time constant and
  // the packing byte along with the samples, hence the 2: 693 samples give 695.
  EXPECT_EQ(file[27] | file[28] << 8 | file[29] << 16, static_cast<int>(c.samples + 2));
  EXPECT_EQ(file[30], c.timeConstant);
  EXPECT_EQ(file[31], 0) << "8-bit unsigned, not packed";
  EXPECT_EQ(file[c.fileSize - 1], 0) << "the end block";
  EXPECT_EQ(32 + c.samples + 1, c.fileSize);
}

INSTANTIATE_TEST_SUITE_P(SixEffects, EffectFileTest,
                         ::testing::Values(FileCase{EffectDeath, 30, 5032, 5065},
                                           FileCase{EffectClear, 156, 693, 726},
                                           FileCase{EffectFire, 206, 5711, 5744},
                                           FileCase{EffectShield, 173, 13027, 13060},
                                           FileCase{EffectSpeed, 173, 11438, 11471},
                                           FileCase{EffectLife, 189, 5603, 5636}),
                         [](const auto& info) { return std::string(EffectNames[info.param.effect]); });

TEST_F(SoundTest, TheEffectsAreStoredOneAfterAnother) {
  InitSound();
  PlaceEffects();
  // The loop stops before the last effect because each step compares the end of one file with the
  // start of the next.
  for (uint8_t e = EffectDeath; e < EffectLife; ++e)
    EXPECT_EQ(EffectFile(static_cast<Effect>(e)) + EffectFileSize(static_cast<Effect>(e)),
              EffectFile(static_cast<Effect>(e + 1)));
}

TEST_F(SoundTest, VoiceStatusDropsToZeroWhenTheEffectsSamplesHavePlayed) {
  InitSound();
  PlaceEffects();
  ASSERT_EQ(SoundCardPresent, 1);
  PlayEffect(EffectClear);
  EXPECT_NE(*VoiceStatus, 0);
  // The time constant 156 gives 256 - 156 = 100 microseconds a sample, so the sound lasts 69300
  // microseconds. Stopping one unit of time short and then passing that unit pins the end exactly.
  PassTime(EffectLength(EffectClear) - 1);  // 693 samples of 100 microseconds
  EXPECT_NE(*VoiceStatus, 0);
  PassTime(1);
  EXPECT_EQ(*VoiceStatus, 0);
}

TEST_F(SoundTest, AnEffectPlaysToItsEndWhenSoundIsSwitchedOff) {
  InitSound();
  PlaceEffects();
  PlayEffect(EffectShield);
  // The shield sound lasts 13027 * 83 microseconds, a little over a second, so the 100
  // milliseconds below end well inside it. The end is noted now, because a restart or a cut would
  // move it.
  const VirtualTime end = MachineTime() + EffectLength(EffectShield);
  SoundOn = 0;
  PassTime(100 * Milliseconds);
  PlayEffect(EffectFire);
  PlayEffectIfIdle(EffectClear);
  EXPECT_EQ(VoiceEndTime(), end) << "neither cut off nor replaced";
  PassTime(end - MachineTime() - 1);
  EXPECT_NE(*VoiceStatus, 0);
  PassTime(1);
  EXPECT_EQ(*VoiceStatus, 0);

  // The voice has ended by now, so only the switched-off sound can hold these two calls back.
  PlayEffect(EffectFire);
  PlayEffectIfIdle(EffectClear);
  EXPECT_FALSE(VoicePlaying()) << "nothing new starts while the sound is off";
  SoundOn = 1;
  PlayEffect(EffectFire);
  EXPECT_TRUE(VoicePlaying());
}

TEST_F(SoundTest, TheClearSoundStartsOnlyWhenNoVoicePlays) {
  InitSound();
  PlaceEffects();
  PlayEffect(EffectDeath);
  const VirtualTime deathEnd = VoiceEndTime();
  PlayEffectIfIdle(EffectClear);
  EXPECT_EQ(VoiceEndTime(), deathEnd) << "a cleared cell never cuts another effect";

  // Passing exactly the remaining time is enough: at its end time a voice no longer counts as
  // playing.
  PassTime(deathEnd - MachineTime());
  PlayEffectIfIdle(EffectClear);
  const VirtualTime clearEnd = MachineTime() + EffectLength(EffectClear);
  EXPECT_EQ(VoiceEndTime(), clearEnd);
  // 30 milliseconds lie inside the 69.3 of the clear sound. Had the next call started the sound
  // again or queued it, the end time would have moved.
  PassTime(30 * Milliseconds);
  PlayEffectIfIdle(EffectClear);  // the previous clear sound still plays: silent, not queued
  EXPECT_EQ(VoiceEndTime(), clearEnd);
  PassTime(clearEnd - MachineTime());
  PlayEffectIfIdle(EffectClear);
  EXPECT_EQ(VoiceEndTime(), MachineTime() + EffectLength(EffectClear));
}

struct CutCase {
  Effect playing, next;
};

class EffectCutTest : public SoundTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(EffectCutTest, ANewEffectCutsOffWhatPlays) {
  const CutCase& c = GetParam();
  InitSound();
  PlaceEffects();
  PlayEffect(c.playing);
  const VirtualTime cutEnd = VoiceEndTime();
  PassTime(20 * Milliseconds);
  ASSERT_NE(*VoiceStatus, 0);
  PlayEffect(c.next);
  EXPECT_NE(*VoiceStatus, 0);
  const VirtualTime end = MachineTime() + EffectLength(c.next);
  EXPECT_EQ(VoiceEndTime(), end);
  // This holds only if the old voice would have ended first. Clear cut by Life would end at 69.3
  // milliseconds while Life runs on to about 395, so the old end is passed here. Shield cut by
  // Fire would have lasted longer than Fire, so the step is left out.
  if (cutEnd < end) {
    PassTime(cutEnd - MachineTime());
    EXPECT_NE(*VoiceStatus, 0) << "the cut-off voice's end does not end the new one";
  }
  PassTime(end - MachineTime() - 1);
  EXPECT_NE(*VoiceStatus, 0);
  PassTime(1);
  EXPECT_EQ(*VoiceStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, EffectCutTest,
                         ::testing::Values(CutCase{EffectShield, EffectFire},
                                           CutCase{EffectClear, EffectLife},
                                           CutCase{EffectFire, EffectShield},
                                           CutCase{EffectClear, EffectSpeed},
                                           CutCase{EffectFire, EffectDeath}),
                         [](const auto& info) {
                           // The new effect comes first, as in FireCutsShield. Each pair must give
                           // a different name, since names within a suite have to be unique.
                           return std::string(EffectNames[info.param.next]) + "Cuts" +
                                  EffectNames[info.param.playing];
                         });

// S typed during play while an effect plays: the effect goes on, the next one stays silent.
class SoundPlayTest : public PlayTest {
 protected:
  // The base class starts the play set-up first. The temporary folder must be entered before the
  // driver is written, because the file has a relative name, and the file must exist before
  // InitSound, which ends the program without it.
  void SetUp() override {
    PlayTest::SetUp();
    EnterTempFolder();
    std::string bytes(VoiceDriverImageSize, '\0');
    BuildVoiceDriverImage(reinterpret_cast<uint8_t*>(bytes.data()));
    WriteFileBytes("CT-VOICE.DRV", bytes);
    // A link left by an earlier test must not end up in the chain that InitSound extends.
    ExitProc = nullptr;
    SoundOn = 1;
    InitSound();
    PlaceEffects();
  }
};

TEST_F(SoundPlayTest, TypedSSilencesNewEffectsButNotThePlayingOne) {
  ASSERT_EQ(SoundCardPresent, 1);
  PlayEffect(EffectShield);
  const VirtualTime end = VoiceEndTime();
  // The key takes effect only when the game handles it, so one pass has to run before SoundOn is
  // looked at.
  TypeKey('s');
  RunPasses(1);
  EXPECT_EQ(SoundOn, 0);
  EXPECT_TRUE(VoicePlaying());
  // The shield sound must be over first, otherwise a playing voice would not tell whether the fire
  // sound had started.
  PassTime(end - MachineTime());
  PlayEffect(EffectFire);
  EXPECT_FALSE(VoicePlaying());
  // The capital letter works as the small one does, and a second press switches the sound back on.
  TypeKey('S');
  RunPasses(1);
  EXPECT_EQ(SoundOn, 1);
  PlayEffect(EffectFire);
  EXPECT_TRUE(VoicePlaying());
}
}  // namespace
