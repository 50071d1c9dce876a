// The play engine's sounds, each at its event: which effect plays, and whether it cut off the
// one that was playing.
#include "common/random.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/sentries.h"
#include "game/sound/effects.h"
#include "game/sound/sound.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/soundblaster.h"
#include "play_fixture.h"
#include "sound_fixture.h"

namespace {

class PlaySoundTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallSoundCard();
    ASSERT_EQ(SoundCardPresent, 1);
  }
  // The voice playing is `effect`, started at `start` or up to two frames later, the marker's
  // step being drawn in two (the effects' lengths lie much further apart).
  static void ExpectPlaying(uint8_t effect, VirtualTime start) {
    ASSERT_TRUE(VoicePlaying());
    EXPECT_NEAR(static_cast<double>(VoiceEndTime() - start),
                static_cast<double>(EffectLength(effect)), 30e6)
        << "effect " << int(effect);
  }
  // The marker steps off (17, 8), which holds `value`.
  static void LeaveStartCell(uint8_t value) {
    BoardCell(17, 8) = value;
    CellsToClear = 1;
    StepPlayer(Player);
    MovePlayer(Player);
    StepPlayer(Player);
  }
};

TEST_F(PlaySoundTest, ClearingAMarkedCellSoundsOnlyWhenNoVoicePlays) {
  VirtualTime start = MachineTime();
  LeaveStartCell(CellMarked);
  ExpectPlaying(EffectClear, start);

  start = MachineTime();
  PlayEffect(EffectFire);
  const VirtualTime fireEnd = VoiceEndTime();
  Player = {17, 8, 0, 0, 5, 2, 5};
  LeaveStartCell(CellMarked);
  EXPECT_EQ(VoiceEndTime(), fireEnd) << "the fire sound goes on, the clearing is silent";
}

TEST_F(PlaySoundTest, BonusesCutInWithTheirOwnEffects) {
  const struct {
    uint16_t draw;
    uint8_t effect;
  } cases[] = {{0, EffectLife}, {1, EffectShield}, {2, EffectSpeed}};
  for (const auto& c : cases) {
    PlayEffect(EffectFire);
    Player = {17, 8, 0, 0, 5, 2, 5};
    BoardCell(17, 8) = CellBonus;
    StepPlayer(Player);
    MovePlayer(Player);
    RandSeed = SeedForDraw(3, c.draw);
    const VirtualTime start = MachineTime();
    StepPlayer(Player);
    ExpectPlaying(c.effect, start);
  }
}

TEST_F(PlaySoundTest, ASentryFiringSoundsTheShot) {
  Player.Col = 16;
  const VirtualTime start = MachineTime();
  MoveSentry(1);
  ASSERT_TRUE(Sentry[1].ShotActive);
  ExpectPlaying(EffectFire, start);
}

TEST_F(PlaySoundTest, AHitSoundsTheDeath) {
  PutShot(1, 17, 8);
  StartPlayLoop();
  ASSERT_TRUE(PlayPass());
  const VirtualTime start = MachineTime();
  EndPlayLoop();
  ExpectPlaying(EffectDeath, start);
}

}  // namespace
