// The game speed the player sets: each step slows the game's pace by its ratio, measured in
// virtual time on an open board, and a run at a step is the very run of the game started with
// the measured factor times that ratio: nothing else changes, and Go.Bat stays as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/graphics/graphics.h"
#include "game/keyboard/keyboard.h"
#include "game/play/board.h"
#include "game/play/play_loop.h"
#include "game/play/player.h"
#include "game/play/rendering.h"
#include "game/play/sentries.h"
#include "game/shell/shell.h"
#include "game/sound/sound.h"
#include "hosts/common/game_speed.h"
#include "hosts/hosts.h"
#include "machine/hardware/clock.h"
#include "machine/settings.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

void CopyGameData(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(ZANBREL_GAME_DIR))
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
}

// The marker's steps in `seconds` of virtual time on an open board (it goes on and bounces off
// the edges), and the play loop's passes meanwhile, with the game started with `factor`: one
// life with a shield that never runs out, in a child process, since the game's units own the
// whole machine.
struct MarkerPace {
  long steps = -1, passes = -1;
};
MarkerPace MarkerSteps(const std::string& factor, double seconds) {
  TempFolder folder;
  CopyGameData(folder.path);
  int channel[2];
  if (pipe(channel) != 0) return MarkerPace{};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (chdir(folder.path.c_str()) != 0) _exit(127);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    HostInterface host;
    OpenHeadlessHost(host);
    MachineSettings settings;
    settings.clockSet = true;
    settings.clockHundredths = 10 * 360000;
    PowerOn(host, settings);
    static std::string name = "Zanbrel", parameter;
    parameter = factor;
    char* argv[] = {name.data(), parameter.data(), nullptr};
    SetCommandLine(2, argv);
    InitGraphics();
    InstallKeyboard();
    InitSound();
    ReadDelayOption();
    LoadGameGraphics();
    FillBoardOpen();
    CellsToClear = 1;  // never reaches 0: the life goes on
    TargetVirtual();
    ClearTarget();
    DrawBoard();
    InitSentries();
    Player = PlayerRecord{17, 8, 0, 0, 5, 2, 5};
    ClearSpriteBackgrounds();
    ShowVirtualScreen(true);
    StepPlayer();
    StartPlayLoop();
    const VirtualTime start = MachineTime(), length = static_cast<VirtualTime>(seconds * 1e9);
    uint16_t col = Player.Col, row = Player.Row;
    MarkerPace pace{0, 0};
    while (MachineTime() - start < length) {
      ShieldCountdown = 1000000;
      PlayPass();
      ++pace.passes;
      if (Player.Col != col || Player.Row != row) {
        ++pace.steps;
        col = Player.Col;
        row = Player.Row;
      }
    }
    if (write(channel[1], &pace, sizeof pace) != sizeof pace) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  MarkerPace pace;
  if (read(channel[0], &pace, sizeof pace) != sizeof pace) pace = MarkerPace{};
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return pace;
}

TEST(GameSpeed, EachStepIsTheFactorTimesItsRatioWithTwoDecimals) {
  struct Case {
    const char* factor;
    int percent;
    const char* slowed;
  };
  // The steps: 80 % of the pace is a factor 1.25 times as large, 67 % 1.5 times, 50 % twice.
  const Case cases[] = {
      {"1.20", 100, "1.20"}, {"1.20", 80, "1.50"}, {"1.20", 67, "1.80"}, {"1.20", 50, "2.40"},
      {"", 50, "2.00"},      {"", 80, "1.25"},     {"0.96", 67, "1.44"}, {"10.14", 50, "20.28"},
      {"3", 80, "3.75"},
  };
  for (const Case& c : cases) {
    const GameSpeed* speed = GameSpeedNamed(std::to_string(c.percent).c_str());
    ASSERT_NE(speed, nullptr) << c.percent;
    std::string slowed;
    ASSERT_TRUE(SlowedFactor(c.factor, *speed, slowed)) << c.factor;
    EXPECT_EQ(slowed, c.slowed) << c.factor << " at " << c.percent << " %";
  }
  // What is no factor stays the game's own to refuse; no other step exists.
  std::string slowed = "kept";
  for (const char* bad : {"fast", "1.", ".5", "-1", "1e3", "1,5", " 1"}) {
    EXPECT_FALSE(SlowedFactor(bad, GameSpeeds[3], slowed)) << bad;
    EXPECT_EQ(slowed, "kept") << bad;
  }
  for (const char* none : {"", "90", "0", "100 ", "050"}) EXPECT_EQ(GameSpeedNamed(none), nullptr) << none;
}

// The marker steps once in PlayerPeriod passes, which the factor lengthens: in passes each
// step slows it by its ratio exactly. In virtual time the pace falls a little less, since the
// play loop's drawing waits for the display's retrace, which takes fewer of the passes' time
// as fewer things move: each step is slower than the one before, near its ratio.
TEST(GameSpeed, EachStepSlowsTheMarkersPaceByItsRatio) {
  constexpr double Seconds = 20;
  const std::string measured = "1.20";
  const MarkerPace full = MarkerSteps(measured, Seconds);
  ASSERT_GT(full.steps, 100) << "the marker steps some 8 times a second";
  double slowest = full.steps + 1.0;
  for (const GameSpeed& speed : GameSpeeds) {
    std::string slowed;
    ASSERT_TRUE(SlowedFactor(measured, speed, slowed));
    const MarkerPace pace = MarkerSteps(slowed, Seconds);
    const double passesPerStep = static_cast<double>(pace.passes) / pace.steps;
    const double fullPassesPerStep = static_cast<double>(full.passes) / full.steps;
    EXPECT_NEAR(passesPerStep / fullPassesPerStep, speed.ratio, 0.01 * speed.ratio) << speed.percent << " %";
    const double share = static_cast<double>(pace.steps) / full.steps;
    EXPECT_LT(pace.steps, slowest) << speed.percent << " %: slower than the step before";
    EXPECT_NEAR(share, 1 / speed.ratio, 0.15 / speed.ratio) << speed.percent << " %: " << pace.steps << " of "
                                                            << full.steps << " steps";
    slowest = pace.steps;
  }
}

// The film of a headless run of the game through the launcher, with its output.
struct FilmedRun {
  ProgramRun run;
  std::string film;
};
FilmedRun FilmGame(const std::string& factor, const char* speed) {
  TempFolder folder;
  CopyGameData(folder.path);
  WriteFileBytes(folder.path + "/Go.Bat", "@Echo Off\r\nZanbrel.Exe 1.20\r\n");
  const std::string film = folder.path + "/film.txt";
  std::map<std::string, std::string> environment{{"PC_FILM", film}};
  if (speed) environment["PC_SPEED"] = speed;
  // The title, a game steered for a few seconds and left, and the title again.
  const std::string script =
      "clock 12:00:00.00\nwait 3s\npress Enter\nwait 3s\ndown Left\nwait 2s\nup Left\ndown Up\nwait 1s\n"
      "up Up\nwait 1s\npress Escape\n";
  FilmedRun filmed{RunHeadless("Zanbrel", folder.path, script, {factor}, environment), ReadFileBytes(film)};
  EXPECT_EQ(ReadFileBytes(folder.path + "/Go.Bat"), "@Echo Off\r\nZanbrel.Exe 1.20\r\n") << "Go.Bat stays as it was";
  return filmed;
}

TEST(GameSpeed, AStepIsTheRunOfItsFactorSaidInOneLineAndGoBatStays) {
  const FilmedRun plain = FilmGame("1.20", nullptr);
  ASSERT_FALSE(plain.film.empty());
  for (const GameSpeed& speed : GameSpeeds) {
    std::string slowed;
    ASSERT_TRUE(SlowedFactor("1.20", speed, slowed));
    const FilmedRun given = FilmGame(slowed, nullptr);
    const FilmedRun set = FilmGame("1.20", std::to_string(speed.percent).c_str());
    EXPECT_EQ(set.run.exitCode, given.run.exitCode) << speed.percent;
    EXPECT_EQ(set.film, given.film) << speed.percent << " %: not the run of the factor " << slowed;
    char said[160] = "";
    if (speed.percent != 100)
      std::snprintf(said, sizeof said, "Zanbrel plays at %d %% speed: the factor %s (the measured 1.20 times %.2f).\n",
                    speed.percent, slowed.c_str(), speed.ratio);
    EXPECT_EQ(set.run.output, said + given.run.output) << speed.percent;
    if (speed.percent != 100) {
      EXPECT_NE(set.film, plain.film) << speed.percent << " %: the game is slower";
    }
  }
}

}  // namespace
