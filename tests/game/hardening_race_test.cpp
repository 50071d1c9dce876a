// Copies of the game that save a result in one folder at the same moment, as real processes:
// every result enters the table, which is always whole. The overlap is forced, not hoped for:
// the test holds the table's lock (the game folder itself, locked as the game locks it) until
// every game has read the table and waits for the lock to save its result. Whatever lies in
// the folder under the name of an old lock file does not matter, nor who owns the files of a
// folder that a group of players share. The same wait ends by a stop signal and by the
// watchdog, and a lock that cannot be taken is one line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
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

// The game folder, with the test holding the table's lock: the folder, opened read-only.
struct LockedTable {
  TempFolder temp = MakeGameFolderWithoutLevels();
  int lock = -1;
  struct stat folder{};
  LockedTable() {
    WriteLevel(temp.path, 1, 1);
    WriteFileBytes(temp.path + "/Zanbrel.Hig", ScoreFileBytes(TestTable));
    lock = open(temp.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(lock, LOCK_EX), 0);
    fstat(lock, &folder);
  }
  ~LockedTable() { Release(); }
  void Release() {
    if (lock >= 0) close(lock);
    lock = -1;
  }
  // The number of programs that wait for the lock, as the kernel's list of locks tells.
  int Waiting() const {
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(folder.st_ino) + " ";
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

const std::map<std::string, std::string> RaceSetup = {{"PC_CLOCK", "14:03:22.51"}, {"PC_TIMEOUT", "600"}};

// Games that enter the table as these names, all at once, each held by `limits`; the test
// lets them save once all of them wait for the lock. True when all of them waited.
bool SaveAtOnce(LockedTable& folder, const std::vector<std::string>& names, std::vector<ProgramRun>& runs,
                const std::vector<ProcessLimits>& limits = {}) {
  std::vector<StartedProgram> games;
  for (size_t i = 0; i < names.size(); ++i)
    games.push_back(StartHeadless("Zanbrel", folder.temp.path, EnterAs(names[i]), {}, RaceSetup,
                                  i < limits.size() ? limits[i] : ProcessLimits{}));
  const bool allWait = folder.AwaitWaiting(static_cast<int>(names.size()));
  folder.Release();
  runs.clear();
  for (StartedProgram& game : games) runs.push_back(FinishHeadless(game));
  return allWait;
}

// The table after games that entered as `names` (1 level in no time each) saved: their
// results in places 5 on, below EVE, in the order they saved; the places of the test's table
// after EVE move down.
void ExpectEveryResultEntered(const std::string& folder, std::vector<std::string> names) {
  const std::string table = ReadFileBytes(folder + "/Zanbrel.Hig");
  ASSERT_EQ(table.size(), 190u);
  std::vector<ScorePlace> places = ScoreFilePlaces(table);
  ASSERT_EQ(places.size(), 10u);
  std::vector<std::string> entered;
  for (size_t place = 4; place < 4 + names.size(); ++place) {
    EXPECT_EQ(places[place].levels, 1u);
    EXPECT_EQ(places[place].seconds, 0.0);
    entered.push_back(places[place].name);
  }
  std::sort(entered.begin(), entered.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(entered, names);
  places.erase(places.begin() + 4, places.begin() + 4 + static_cast<long>(names.size()));
  EXPECT_EQ(places, std::vector<ScorePlace>(TestTable.begin(), TestTable.begin() + 10 - static_cast<long>(names.size())));
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(HardeningRaceTest, TwoGamesSavingAtOnceBothEnterTheTable) {
  LockedTable folder;
  std::vector<ProgramRun> runs;
  ASSERT_TRUE(SaveAtOnce(folder, {"ANN", "BEA"}, runs));
  for (const ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectEveryResultEntered(folder.temp.path, {"ANN", "BEA"});
}

// What was found under the name of the lock file that earlier versions of the game kept
// beside the table: a planted link, FIFO, folder or socket. The game locks the folder, so none
// of it is opened, replaced or taken away, and no lock file is made.
struct PlantedLock {
  const char* what;
  std::function<void(const std::string& path, const std::string& outside)> plant;
};

void PrintTo(const PlantedLock& planted, std::ostream* out) { *out << planted.what; }

// A socket's address holds at most 107 bytes and the game folder may lie deeper than that (a
// clone in a deep folder): the socket is bound by a short address that reaches the folder
// through a descriptor of it, /proc/self/fd/N/NAME.
void PlantSocket(const std::string& path) {
  const std::filesystem::path planted(path);
  const int folder = open(planted.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::string shortPath = "/proc/self/fd/" + std::to_string(folder) + "/" + planted.filename().string();
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(shortPath.size(), sizeof address.sun_path);
  std::copy(shortPath.begin(), shortPath.end(), address.sun_path);
  EXPECT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  close(listening);  // the socket's entry stays in the folder
  close(folder);
}

const PlantedLock PlantedLocks[] = {
    {"a link to /dev/null", [](const std::string& path, const std::string&) { std::filesystem::create_symlink("/dev/null", path); }},
    {"a link to a file outside", [](const std::string& path, const std::string& outside) { std::filesystem::create_symlink(outside, path); }},
    {"a dangling link", [](const std::string& path, const std::string& outside) { std::filesystem::create_symlink(outside + ".none", path); }},
    {"a FIFO", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); }},
    {"a folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
    {"a socket", [](const std::string& path, const std::string&) { PlantSocket(path); }},
};

class HardeningPlantedLockTest : public ::testing::TestWithParam<PlantedLock> {};

TEST_P(HardeningPlantedLockTest, GamesSavingAtOnceAllEnterTheTable) {
  LockedTable folder;
  const TempFolder elsewhere;
  const std::string outside = elsewhere.path + "/outside", planted = folder.temp.path + "/Zanbrel.Hig.lock";
  WriteFileBytes(outside, "outside");
  GetParam().plant(planted, outside);
  struct stat before{};
  ASSERT_EQ(lstat(planted.c_str(), &before), 0);
  const std::set<std::string> namesBefore = NamesIn(folder.temp.path);

  std::vector<ProgramRun> runs;
  const bool allWait = SaveAtOnce(folder, {"ANN", "BEA", "CID"}, runs);
  EXPECT_TRUE(allWait);
  for (const ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectEveryResultEntered(folder.temp.path, {"ANN", "BEA", "CID"});
  struct stat after{};
  ASSERT_EQ(lstat(planted.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(ReadFileBytes(outside), "outside");
  EXPECT_EQ(NamesIn(folder.temp.path), namesBefore);
  EXPECT_EQ(NamesIn(elsewhere.path), std::set<std::string>{"outside"});
}

INSTANTIATE_TEST_SUITE_P(EveryPlantedLock, HardeningPlantedLockTest, ::testing::ValuesIn(PlantedLocks),
                         [](const ::testing::TestParamInfo<PlantedLock>& info) { return TestNameOf(info.param.what); });

// Players ids of the test's own, for a folder that a group of players share.
constexpr uid_t FirstPlayer = 64101, SecondPlayer = 64102;
constexpr gid_t Players = 64100;

// True when a player of the test's own can reach the built game and `folder` (no folder above
// them is closed to others): the test then runs as root with two players.
bool PlayersCanPlayIn(const std::string& folder) {
  if (geteuid() != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    const gid_t group = Players;
    const bool reach = setgroups(1, &group) == 0 && setresgid(group, group, group) == 0 &&
                       setresuid(FirstPlayer, FirstPlayer, FirstPlayer) == 0 &&
                       access((std::string(ZANBREL_BINARY_DIR) + "/Zanbrel").c_str(), X_OK) == 0 &&
                       access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
    _exit(reach ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder that two players share through their group, as an installed game's shared table
// is: setgid, writable by the group, players with umask 022, so that each player's files are
// read-only to the other. Both save at once and both results enter. Run by root, the games run
// as two players of the test's own; run by a player, whose own files are all there is, the
// other player's table and lock file are stood in for by files the game may read but not write
// (as they are when root's players cannot reach the build).
TEST(HardeningRaceTest, PlayersOfAGroupSharingTheFolderAllEnterTheTable) {
  LockedTable folder;
  const std::string& path = folder.temp.path;
  std::vector<ProcessLimits> players(2);
  ASSERT_EQ(chown(path.c_str(), geteuid(), geteuid() == 0 ? Players : getegid()), 0);
  ASSERT_EQ(chmod(path.c_str(), 02775), 0);
  const bool twoPlayers = PlayersCanPlayIn(path);
  if (geteuid() == 0 && !twoPlayers) std::printf("(the players cannot reach the build: one player, read-only files)\n");
  if (twoPlayers) {
    for (const auto& entry : std::filesystem::directory_iterator(path))
      ASSERT_EQ(chown(entry.path().c_str(), 0, Players), 0);
    players[0].user = FirstPlayer;
    players[1].user = SecondPlayer;
    for (ProcessLimits& player : players) player.group = Players;
  } else {
    WriteFileBytes(path + "/Zanbrel.Hig.lock", "");
    for (const char* name : {"Zanbrel.Hig", "Zanbrel.Hig.lock"})
      std::filesystem::permissions(path + "/" + name, std::filesystem::perms(0444));
  }
  for (ProcessLimits& player : players) player.umask = 022;

  std::vector<ProgramRun> runs;
  const bool allWait = SaveAtOnce(folder, {"ANN", "BEA"}, runs, players);
  EXPECT_TRUE(allWait);
  for (const ProgramRun& run : runs) EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectEveryResultEntered(path, {"ANN", "BEA"});
  struct stat table{};
  ASSERT_EQ(stat((path + "/Zanbrel.Hig").c_str(), &table), 0);
  if (twoPlayers) {
    EXPECT_TRUE(table.st_uid == FirstPlayer || table.st_uid == SecondPlayer);
    EXPECT_EQ(table.st_gid, Players);
    EXPECT_FALSE(std::filesystem::exists(path + "/Zanbrel.Hig.lock"));
  }
}

// A lock that cannot be taken (the kernel has no locks to give: flock fails, as strace makes
// it) ends the game with one line naming the table, which stays as it was.
TEST(HardeningRaceTest, ALockThatCannotBeTakenIsOneLine) {
  LockedTable folder;
  folder.Release();
  ProcessLimits traced;
  traced.runner = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", folder.temp.path,
                   "-e", "trace=flock", "-e", "inject=flock:error=ENOLCK"};
  std::map<std::string, std::string> setup = RaceSetup;
  setup["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot run under a tracer
  StartedProgram game = StartHeadless("Zanbrel", folder.temp.path, EnterAs("ANN"), {}, setup, traced);
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.output, "Runtime error 5: file access denied, file Zanbrel.Hig\n");
  EXPECT_EQ(ReadFileBytes(folder.temp.path + "/Zanbrel.Hig"), ScoreFileBytes(TestTable));
  EXPECT_EQ(NamesIn(folder.temp.path), (std::set<std::string>{"CT-VOICE.DRV", "Zanb0001.Rel", "ZanbRel.SGP", "ZanbRel.SQU", "Zanbrel.Hig"}));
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
  EXPECT_EQ(WorkFilesIn(folder.temp.path), std::set<std::string>{}) << "no work file left";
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
