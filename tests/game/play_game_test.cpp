// One game from its first level to the high-score screen: what every game starts afresh.
#include <string>
#include <vector>

#include "game/play/board.h"
#include "game/play/play_loop.h"
#include "game/shell/game_flow.h"
#include "hosts/common/key_names.h"
#include "machine/hardware/clock.h"
#include "machine/seam.h"
#include "play_fixture.h"
#include "tests/game/shell_test_support.h"

namespace {

using PlayGameTest = PlayTest;

// The last game ended with a shield up (its countdown still running): the next game starts
// without one. Its only level has nothing to clear, and the result does not enter the table,
// so Space on the level-complete screen, the congratulation and the table ends the game.
TEST_F(PlayGameTest, AShieldRunningWhenAGameEndsDoesNotCarryIntoTheNext) {
  EnterTempFolder();
  WriteFileBytes(folder + "/Zanb0001.Rel", std::string(510, '\1'));
  WriteFileBytes(folder + "/Zanbrel.Hig", ScoreFileBytes(std::vector<ScorePlace>(10, {"ALICE", 100, 5})));
  CountLevels();
  const uint16_t space = KeyByName("Space");
  for (int press = 1; press <= 6; ++press) {
    QueueKeyEvent(MachineTime() + press * 1500 * Milliseconds, space, true);
    QueueKeyEvent(MachineTime() + press * 1500 * Milliseconds + 50 * Milliseconds, space, false);
  }
  ShieldCountdown = 30000;
  PlayGame();
  EXPECT_EQ(CellsToClear, 0) << "the level was completed";
  EXPECT_EQ(ShieldCountdown, 0);
}

}  // namespace
