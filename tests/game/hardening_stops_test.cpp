// Stops from outside: SIGINT and SIGTERM at every screen of both programs end them through the
// exit chain with 130 or 143 and leave their files as they were; a stop at any moment of the
// high-score write leaves the old table or the new one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/scores/high_scores.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/internal.h"
#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct StopCase {
  const char* what;
  const char* program;
  const char* script;  // reaches the screen, snaps it as "here", then waits there
  int signal;
  bool written = false;  // the screen comes after the program replaced its file
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.what; }

constexpr const char* WaitThere = "snap here\nwait 60s\npress Escape\n";

const StopCase StopCases[] = {
    {"game title, SIGTERM", "Zanbrel", "idle\n", SIGTERM},
    {"game title, SIGINT", "Zanbrel", "idle\n", SIGINT},
    {"game title, SIGHUP", "Zanbrel", "idle\n", SIGHUP},
    {"game play, SIGPIPE", "Zanbrel", "idle\npress Enter\nwait 2500ms\n", SIGPIPE},
    {"game play, SIGTERM", "Zanbrel", "idle\npress Enter\nwait 2500ms\n", SIGTERM},
    {"game play, SIGINT", "Zanbrel", "idle\npress Enter\nwait 2500ms\n", SIGINT},
    {"game level complete", "Zanbrel", "idle\npress Enter\nidle\n", SIGTERM},
    {"game all levels done", "Zanbrel", "idle\npress Enter\nidle\npress Space\nidle\n", SIGTERM},
    {"game name entry", "Zanbrel", "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\n",
     SIGINT},
    {"game high-score table", "Zanbrel",
     "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype ZOE\npress Enter\nidle\n",
     SIGTERM, true},
    {"speedset question", "speedset", "idle\n", SIGTERM},
    {"speedset speed test", "speedset", "idle\npress Enter\nwait 2s\n", SIGINT},
    {"speedset results", "speedset", "idle\npress Enter\nwait 9s\n", SIGTERM, true},
};

// Runs the program in real time, headless, in the folder; once it has snapped "here", sends
// the signal. The exit status (128 + signal number for a death by signal), or -1 when the
// program did not reach the screen or did not end within seconds of the signal.
int RunAndStop(const StopCase& stop, const std::string& folder, std::string& output) {
  WriteFileBytes(folder + "/script", std::string(stop.script) + WaitThere);
  const std::string outputPath = folder + "/output";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(120);
    setenv("PC_HOST", "headless", 1);
    setenv("PC_REALTIME", "1", 1);
    setenv("PC_SCRIPT", "script", 1);
    setenv("PC_CLOCK", "14:03:22.51", 1);
    FILE* out = std::freopen("output", "w", stdout);
    if (!out || dup2(fileno(stdout), 2) < 0) _exit(121);
    const std::string program = std::string(ZANBREL_BINARY_DIR) + "/" + stop.program;
    execl(program.c_str(), stop.program, static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  auto ended = [&] { return waitpid(child, &status, WNOHANG) == child; };
  bool reached = false, over = false;
  for (int look = 0; look < 300 && !reached && !over; ++look) {
    std::this_thread::sleep_for(100ms);
    reached = fs::exists(folder + "/here.png");
    over = ended();
  }
  if (!over) {
    std::this_thread::sleep_for(300ms);  // the snap is written; the program waits there
    kill(child, stop.signal);
    for (int look = 0; look < 100 && !over; ++look) {
      std::this_thread::sleep_for(50ms);
      over = ended();
    }
    if (!over) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
  }
  output = ReadFileBytes(outputPath);
  if (!reached) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class HardeningStopsTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(HardeningStopsTest, EndsThroughTheExitChain) {
  const StopCase& stop = GetParam();
  const bool game = std::string(stop.program) == "Zanbrel";
  const TempFolder temp = game ? MakeGameFolderWithoutLevels() : TempFolder();
  const std::string& folder = temp.path;
  if (game) {
    // Level 1 has nothing to clear and is the last: the game reaches every screen at once.
    WriteLevel(folder, 1, 1);
  } else {
    WriteFileBytes(folder + "/Go.Bat", "@Echo Off\r\nZanbrel.Exe 1.00\r\n");
  }
  const std::string tableBefore = ReadFileBytes(folder + "/Zanbrel.Hig");
  const std::string batchBefore = ReadFileBytes(folder + "/Go.Bat");
  std::string output;
  const int exitCode = RunAndStop(stop, folder, output);
  EXPECT_EQ(exitCode, 128 + stop.signal) << output;
  for (const char* report : {"Runtime error", "Sanitizer", "runtime error:", "machine fault"})
    EXPECT_EQ(output.find(report), std::string::npos) << output;
  const std::string table = ReadFileBytes(folder + "/Zanbrel.Hig");
  const std::string batch = ReadFileBytes(folder + "/Go.Bat");
  if (!stop.written) {
    EXPECT_EQ(table, tableBefore);
    EXPECT_EQ(batch, batchBefore);
  } else if (std::string(stop.program) == "Zanbrel") {
    // The new table, whole, with the new name in it.
    const std::vector<ScorePlace> places = ScoreFilePlaces(table);
    EXPECT_EQ(table.size(), 190u);
    EXPECT_TRUE(std::find(places.begin(), places.end(), ScorePlace{"ZOE", 0, 1}) != places.end());
  } else {
    EXPECT_NE(BatchFileFactor(batch), "") << batch;
  }
  EXPECT_FALSE(fs::exists(folder + "/Zanbrel.$$$"));
}

std::string CaseName(const ::testing::TestParamInfo<StopCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, HardeningStopsTest, ::testing::ValuesIn(StopCases), CaseName);

// ---- Scripts whose waits and idles meet ------------------------------------------------------

struct ScriptShape {
  const char* what;
  const char* script;
  int exitCode;  // 124: the script ran out while the game waited for a key
};

void PrintTo(const ScriptShape& shape, std::ostream* out) { *out << shape.what; }

const ScriptShape ScriptShapes[] = {
    {"an idle after a wait", "clock 12:00:00.00\nwait 5s\nsnap t1\nidle\nsnap t2\n", 124},
    {"an idle after a wait, then Escape", "wait 5s\nsnap t1\nidle\nsnap t2\npress Escape\n", 0},
    {"idles in a row", "idle\nidle\nsnap t1\nwait 1s\nidle\nidle\nsnap t2\n", 124},
    {"a snap after the end", "idle\nsnap t1\npress Escape\nwait 10s\nsnap t2\n", 0},
};

class ScriptShapesTest : public ::testing::TestWithParam<ScriptShape> {};

// Each ends by itself (a run that did not would meet the test's time limit) and writes every
// snap, in the order of the script.
TEST_P(ScriptShapesTest, EndsByItselfAndWritesEverySnap) {
  const ScriptShape& shape = GetParam();
  const TempFolder temp;
  CopyGameFolder(temp.path);
  const ProgramRun run = RunHeadless("Zanbrel", temp.path, shape.script, {}, {{"PC_CLOCK", "12:00:00.00"}});
  EXPECT_EQ(run.exitCode, shape.exitCode) << run.output;
  const std::string t1 = temp.path + "/t1.png", t2 = temp.path + "/t2.png";
  ASSERT_TRUE(fs::exists(t1) && fs::exists(t2));
  EXPECT_LE(fs::last_write_time(t1), fs::last_write_time(t2));
  EXPECT_EQ(WorkFilesIn(temp.path), std::set<std::string>{}) << "no work file left";
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ScriptShapesTest, ::testing::ValuesIn(ScriptShapes),
                         [](const ::testing::TestParamInfo<ScriptShape>& info) { return TestNameOf(info.param.what); });

// ---- Captures without end in a row --------------------------------------------------------------

struct CaptureRunStop {
  const char* what;
  int signal;           // sent once the captures have begun; 0: none, the watchdog ends the run
  const char* timeout;  // PC_TIMEOUT: the watchdog's real seconds
  int exitCode;
  const char* line;     // the run's last line, if any
};

void PrintTo(const CaptureRunStop& stop, std::ostream* out) { *out << stop.what; }

const CaptureRunStop CaptureRunStops[] = {
    {"SIGTERM", SIGTERM, "30", 143, ""},
    {"SIGHUP", SIGHUP, "30", 129, ""},
    {"the watchdog", 0, "3", 124, "PC_TIMEOUT: no end after 3 seconds of real time\n"},
};

class CaptureRunStopTest : public ::testing::TestWithParam<CaptureRunStop> {};

// A hundred thousand snaps of one moment: a stop is taken between two of them, and the run
// ends through the exit chain, the recording written, no work file left.
TEST_P(CaptureRunStopTest, IsTakenBetweenTwoCaptures) {
  const CaptureRunStop& stop = GetParam();
  const TempFolder temp;
  CopyGameFolder(temp.path);
  std::string script = "idle\n";
  for (int snap = 0; snap < 100000; ++snap) script += "snap s" + std::to_string(snap % 10) + "\n";
  script += "press Escape\n";
  StartedProgram game = StartHeadless("Zanbrel", temp.path, script, {},
                                      {{"PC_RECORD", "keys"}, {"PC_TIMEOUT", stop.timeout}, {"PC_CLOCK", "12:00:00.00"}});
  if (stop.signal != 0) {
    for (int look = 0; look < 400 && !fs::exists(temp.path + "/s0.png"); ++look) std::this_thread::sleep_for(25ms);
    kill(game.pid, stop.signal);
  }
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, stop.exitCode) << run.output;
  EXPECT_EQ(run.output, stop.line);
  EXPECT_EQ(ReadFileBytes(temp.path + "/keys").rfind("clock 12:00:00.00\n", 0), 0u) << "the recording written";
  EXPECT_EQ(WorkFilesIn(temp.path), std::set<std::string>{}) << "no work file left";
}

INSTANTIATE_TEST_SUITE_P(EveryStop, CaptureRunStopTest, ::testing::ValuesIn(CaptureRunStops),
                         [](const ::testing::TestParamInfo<CaptureRunStop>& info) { return TestNameOf(info.param.what); });

// ---- The last resort --------------------------------------------------------------------------

struct LastResort {
  const char* what;
  int signals;          // SIGTERMs sent once the run is held; 0: none, the watchdog ends it
  const char* timeout;  // PC_TIMEOUT
  const char* line;     // the line before those of the outputs
};

void PrintTo(const LastResort& resort, std::ostream* out) { *out << resort.what; }

const LastResort LastResorts[] = {
    {"the watchdog", 0, "1", "PC_TIMEOUT: no end after 1 seconds of real time\n"},
    {"three stop signals", 3, "30", ""},
};

class LastResortTest : public ::testing::TestWithParam<LastResort> {};

// A run held for good in its exit chain is ended at once: each output not yet written is named
// as lost (status 74), and no work file is left.
TEST_P(LastResortTest, NamesTheOutputsLostAndLeavesNoWorkFile) {
  const LastResort& resort = GetParam();
  const TempFolder temp;
  StartedProgram held = StartHeadless("machine_stuck", temp.path, "type abc\n", {},
                                      {{"PC_RECORD", "keys"}, {"PC_AUDIO", "run.wav"}, {"PC_TIMEOUT", resort.timeout}});
  auto workFiles = [&](const std::string& stem) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp.path))
      count += entry.path().extension() == ".$$$" && entry.path().filename().string().rfind(stem, 0) == 0;
    return count;
  };
  // (The recording's trial file comes and goes before.)
  for (int look = 0; look < 200 && workFiles("run-") == 0; ++look) std::this_thread::sleep_for(10ms);
  const bool underWay = workFiles("run-") == 1;
  EXPECT_TRUE(underWay) << "the WAV file under way";
  if (!underWay) kill(held.pid, SIGKILL);
  for (int signal = 0; underWay && signal < resort.signals; ++signal) {
    std::this_thread::sleep_for(100ms);
    kill(held.pid, SIGTERM);
  }
  const ProgramRun run = FinishHeadless(held);
  EXPECT_EQ(run.exitCode, 74);
  EXPECT_EQ(run.output, std::string(resort.line) +
                            "PC_AUDIO: cannot write run.wav: the run had to end at once\n"
                            "PC_RECORD: cannot write keys: the run had to end at once\n");
  EXPECT_EQ(workFiles(""), 0);
  EXPECT_FALSE(fs::exists(temp.path + "/run.wav"));
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, LastResortTest, ::testing::ValuesIn(LastResorts),
                         [](const ::testing::TestParamInfo<LastResort>& info) { return TestNameOf(info.param.what); });

// ---- A stop in the first moments ----------------------------------------------------------------

struct EarlyStop {
  const char* what;
  const char* setting;  // the output whose work file is the run's first
  const char* value;
};

void PrintTo(const EarlyStop& stop, std::ostream* out) { *out << stop.what; }

const EarlyStop EarlyStops[] = {
    {"the recording's trial file", "PC_RECORD", "keys"},
    {"the WAV file", "PC_AUDIO", "run.wav"},
};

class EarlyStopTest : public ::testing::TestWithParam<EarlyStop> {};

// A SIGTERM right after the run's first work file is made ends the run through the rules of
// stops, with no work file left: the handlers are in place before anything is made.
TEST_P(EarlyStopTest, LeavesNoWorkFile) {
  const EarlyStop& stop = GetParam();
  const TempFolder temp;
  CopyGameFolder(temp.path);
  const std::string preload = std::string(ZANBREL_BINARY_DIR) + "/signal_after_create.so";
  ASSERT_TRUE(fs::exists(preload));
  // (Under AddressSanitizer the preloaded library comes before the sanitizer's own.)
  const ProgramRun run = RunHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {},
                                     {{stop.setting, stop.value}, {"PC_CLOCK", "12:00:00.00"},
                                      {"LD_PRELOAD", preload}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(run.exitCode, 143) << run.output;
  EXPECT_EQ(WorkFilesIn(temp.path), std::set<std::string>{}) << "no work file left";
}

INSTANTIATE_TEST_SUITE_P(FirstWorkFile, EarlyStopTest, ::testing::ValuesIn(EarlyStops),
                         [](const ::testing::TestParamInfo<EarlyStop>& info) { return TestNameOf(info.param.what); });

// ---- A stop during the high-score write ------------------------------------------------------

std::jmp_buf Stopped;
[[noreturn]] void BackToTheTest(int exitCode) { std::longjmp(Stopped, exitCode + 1); }
void StopNow(VirtualTime) { RequestBreak(143); }

const std::vector<ScorePlace> OldTable = {
    {"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2}, {"EVE", 10, 1},
    {"FRED", 20, 1},   {"GINA", 30, 1}, {"HANS", 40, 1},  {"IDA", 50, 1},  {"JO", 60, 1},
};

// Powers the PC on in the folder with the old table on disk and a new table in memory.
void PrepareWrite(const std::string& folder) {
  StartTestMachine();
  WriteFileBytes(folder + "/Zanbrel.Hig", ScoreFileBytes(OldTable));
  ReadHighScores();
  for (int place = 0; place < HighScorePlaces; ++place) {
    SetHighScoreName(HighScoreTable[place], "NEW" + std::to_string(place));
    HighScoreTable[place].Levels = static_cast<uint16_t>(20 - place);
  }
}

TEST(HardeningStopsTest, AStopAtAnyMomentOfTheWriteLeavesAWholeTable) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const fs::path previous = fs::current_path();
  fs::current_path(folder);

  // The new table as a write without a stop leaves it, and how long that write takes.
  PrepareWrite(folder);
  const VirtualTime start = MachineTime();
  WriteHighScores();
  const VirtualTime length = MachineTime() - start;
  const std::string newTable = ReadFileBytes(folder + "/Zanbrel.Hig");
  const std::string oldTable = ScoreFileBytes(OldTable);
  ASSERT_EQ(newTable.size(), 190u);
  ASSERT_NE(newTable, oldTable);

  int oldSeen = 0, newSeen = 0;
  PowerOffHook = BackToTheTest;
  for (VirtualTime at = 0; at <= length + Microseconds; at += Microseconds / 2) {
    PrepareWrite(folder);
    ScheduleEvent(MachineTime() + at, StopNow);
    const int end = setjmp(Stopped);
    if (end == 0) {
      WriteHighScores();
      PassTime(Microseconds);  // a stop due just after the write lands here
    }
    const std::string table = ReadFileBytes(folder + "/Zanbrel.Hig");
    EXPECT_TRUE(table == oldTable || table == newTable) << "stop " << at << " ns into the write";
    EXPECT_EQ(end, 143 + 1) << "stop " << at << " ns into the write";
    oldSeen += table == oldTable;
    newSeen += table == newTable;
  }
  PowerOffHook = nullptr;
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0);
  fs::current_path(previous);
}

}  // namespace
