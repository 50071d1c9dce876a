// Two copies of the game that save a result in one folder at the same moment, as real
// processes: both results enter the table, which is always whole. The overlap is forced, not
// hoped for: the test holds the table's lock until both games have read the table and wait
// for the lock to save their results. The same wait ends by a stop signal and by the watchdog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

const std::vector<ScorePlace> TestTable = {
    {"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2}, {"EVE", 10, 1},
    {"FRED", 20, 1},   {"GINA", 30, 1}, {"HANS", 40, 1},  {"IDA", 50, 1},  {"JO", 60, 1},
};

// Level 1 has nothing to clear and is the only level: the game that completes it (level
// complete, all levels done) enters the table as NAME with 1 level in no time, then ends.
std::string EnterAs(const std::string& name) {
  return "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype " + name +
         "\npress Enter\nidle\npress Space\nidle\npress Escape\n";
}

// The game folder, with the test holding the table's lock.
struct LockedTable {
  TempFolder temp = MakeGameFolderWithoutLevels();
  int lock = -1;
  struct stat lockFile{};
  LockedTable() {
    WriteLevel(temp.path, 1, 1);
    WriteFileBytes(temp.path + "/Zanbrel.Hig", ScoreFileBytes(TestTable));
    lock = open((temp.path + "/Zanbrel.Hig.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(flock(lock, LOCK_EX), 0);
    fstat(lock, &lockFile);
  }
  ~LockedTable() { Release(); }
  void Release() {
    if (lock >= 0) close(lock);
    lock = -1;
  }
  // The number of programs that wait for the lock, as the kernel's list of locks tells.
  int Waiting() const {
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(lockFile.st_ino) + " ";
    int waiting = 0;
    for (std::string line; std::getline(locks, line);)
      if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiting;
    return waiting;
  }
  // True once `count` programs wait; false after a minute.
  bool AwaitWaiting(int count) const {
    for (int look = 0; look < 600; ++look) {
      if (Waiting() >= count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

TEST(HardeningRaceTest, TwoGamesSavingAtOnceBothEnterTheTable) {
  LockedTable folder;
  const std::map<std::string, std::string> setup = {{"PC_CLOCK", "14:03:22.51"}, {"PC_TIMEOUT", "600"}};
  StartedProgram ann = StartHeadless("Zanbrel", folder.temp.path, EnterAs("ANN"), {}, setup);
  StartedProgram bea = StartHeadless("Zanbrel", folder.temp.path, EnterAs("BEA"), {}, setup);
  // Both have read the table and entered their names before either can save.
  const bool bothWait = folder.AwaitWaiting(2);
  folder.Release();
  const ProgramRun annRun = FinishHeadless(ann), beaRun = FinishHeadless(bea);
  ASSERT_TRUE(bothWait);
  EXPECT_EQ(annRun.exitCode, 0) << annRun.output;
  EXPECT_EQ(beaRun.exitCode, 0) << beaRun.output;

  const std::string table = ReadFileBytes(folder.temp.path + "/Zanbrel.Hig");
  ASSERT_EQ(table.size(), 190u);
  // The two equal results rank below EVE in the order they were saved; IDA and JO drop out.
  std::vector<ScorePlace> places = ScoreFilePlaces(table);
  ASSERT_EQ(places.size(), 10u);
  std::vector<ScorePlace> entered = {places[4], places[5]};
  if (entered[0].name == "BEA") std::swap(entered[0], entered[1]);
  EXPECT_EQ(entered, (std::vector<ScorePlace>{{"ANN", 0, 1}, {"BEA", 0, 1}}));
  places.erase(places.begin() + 4, places.begin() + 6);
  EXPECT_EQ(places, std::vector<ScorePlace>(TestTable.begin(), TestTable.begin() + 8));
}

struct LockWaitEnd {
  const char* what;
  std::map<std::string, std::string> setup;
  int signal;  // sent while the game waits; 0: none
  int exitCode;
  std::string output;
};

void PrintTo(const LockWaitEnd& end, std::ostream* out) { *out << end.what; }

class HardeningLockWaitTest : public ::testing::TestWithParam<LockWaitEnd> {};

// A game that waits for the lock ends through its exit chain, the table as it was.
TEST_P(HardeningLockWaitTest, EndsWhileWaitingForTheLock) {
  const LockWaitEnd& end = GetParam();
  LockedTable folder;
  StartedProgram game = StartHeadless("Zanbrel", folder.temp.path, EnterAs("ANN"), {}, end.setup);
  const bool waits = folder.AwaitWaiting(1);
  if (waits && end.signal) kill(game.pid, end.signal);
  const ProgramRun run = FinishHeadless(game);
  ASSERT_TRUE(waits);
  EXPECT_EQ(run.exitCode, end.exitCode) << run.output;
  EXPECT_EQ(run.output, end.output);
  EXPECT_EQ(ReadFileBytes(folder.temp.path + "/Zanbrel.Hig"), ScoreFileBytes(TestTable));
  for (const auto& entry : std::filesystem::directory_iterator(folder.temp.path))
    EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

const LockWaitEnd LockWaitEnds[] = {
    {"SIGTERM", {{"PC_TIMEOUT", "600"}}, SIGTERM, 143, ""},
    {"SIGHUP", {{"PC_TIMEOUT", "600"}}, SIGHUP, 129, ""},
    // The virtual clock stands still while the game waits: the watchdog on the wall clock ends it.
    {"the watchdog", {{"PC_TIMEOUT", "20"}}, 0, 124, "PC_TIMEOUT: no end after 20 seconds of real time\n"},
};

INSTANTIATE_TEST_SUITE_P(EveryEnd, HardeningLockWaitTest, ::testing::ValuesIn(LockWaitEnds),
                         [](const ::testing::TestParamInfo<LockWaitEnd>& info) {
                           return std::string(info.param.what[0] == 't' ? "watchdog" : info.param.what);
                         });

}  // namespace
