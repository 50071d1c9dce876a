// A limit of open files (`ulimit -n`) too low for the PC's file services: one line at the start
// that names the limit, never a game played and its result lost at the end, nor a voice driver
// said to be missing. A soft limit that the hard one lets rise is raised: the game plays and saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

struct FileLimit {
  const char* what;
  const char* ulimit;  // the shell's words that set it
  int limit;           // the soft limit the program finds; 0: raised, the game plays
};

void PrintTo(const FileLimit& limit, std::ostream* out) { *out << limit.what; }

const FileLimit FileLimits[] = {
    {"4 files", "ulimit -n 4", 4},
    {"5 files", "ulimit -n 5", 5},
    {"6 files", "ulimit -n 6", 6},
    {"a soft limit of 5 below a hard one of 64", "ulimit -Sn 5 && ulimit -Hn 64", 0},
};

class HardeningFileLimitTest : public ::testing::TestWithParam<FileLimit> {};

TEST_P(HardeningFileLimitTest, ATooLowLimitIsOneLineAtTheStart) {
  const FileLimit& limit = GetParam();
  const TempFolder temp = MakeGameFolderWithoutLevels();
  WriteLevel(temp.path, 1, 1);
  const std::string table = ScoreFileBytes({{"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2},
                                            {"EVE", 10, 1}, {"FRED", 20, 1}, {"GINA", 30, 1}, {"HANS", 40, 1},
                                            {"IDA", 50, 1}, {"JO", 60, 1}});
  WriteFileBytes(temp.path + "/Zanbrel.Hig", table);
  ProcessLimits limited;
  // Only the standard descriptors are open when the program starts, as from a terminal.
  limited.runner = {"bash", "-c",
                    "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; " +
                        std::string(limit.ulimit) + " && exec \"$@\"",
                    "bash"};
  StartedProgram game = StartHeadless("Zanbrel", temp.path,
                                      "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype ANN\n"
                                      "press Enter\nidle\npress Space\nidle\npress Escape\n",
                                      {}, {{"PC_CLOCK", "14:03:22.51"}}, limited);
  const ProgramRun run = FinishHeadless(game);
  if (limit.limit == 0) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScoreFilePlaces(ReadFileBytes(temp.path + "/Zanbrel.Hig"))[4].name, "ANN");
    return;
  }
  EXPECT_EQ(run.exitCode, 125) << run.output;
  const std::string line = "Zanbrel: the limit of open files (ulimit -n) is " + std::to_string(limit.limit) + ": the PC needs ";
  EXPECT_EQ(run.output.substr(0, line.size()), line) << run.output;
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line, and no game: " << run.output;
  EXPECT_EQ(ReadFileBytes(temp.path + "/Zanbrel.Hig"), table);
}

INSTANTIATE_TEST_SUITE_P(EveryLimit, HardeningFileLimitTest, ::testing::ValuesIn(FileLimits),
                         [](const ::testing::TestParamInfo<FileLimit>& info) { return TestNameOf(info.param.what); });

}  // namespace
