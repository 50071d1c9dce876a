// A run that starts in a folder sweeps the work files nobody holds; a writer holds its work
// file until the file has its final name, so the sweep never takes the file of a writer that is
// alive. The moment is forced: every rename of the writer is held back by strace for a while,
// and a second run starts in the folder while the writer waits in its rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The numbers of the system calls that rename on this machine (x86-64, and arm64's one).
bool RenameCall(long number) {
#if defined(__x86_64__)
  return number == 82 || number == 264 || number == 316;  // rename, renameat, renameat2
#else
  return number == 38 || number == 276;  // renameat, renameat2
#endif
}

// The processes started by `pid` (the tracer's one child, the program).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// True once the program under the tracer `tracer` is held at the entry of a rename; false
// after a minute.
bool AwaitRename(pid_t tracer) {
  for (int look = 0; look < 6000; ++look) {
    for (pid_t child : ChildrenOf(tracer)) {
      std::ifstream call("/proc/" + std::to_string(child) + "/syscall");
      long number = -1;
      if (call >> number && RenameCall(number)) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

struct HeldWriter {
  const char* what;
  const char* program;
  std::map<std::string, std::string> setup;
  std::string script;
  const char* written;  // the file the writer makes, in the game folder
};

void PrintTo(const HeldWriter& writer, std::ostream* out) { *out << writer.what; }

const std::string SaveResult = "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype ANN\npress Enter\n"
                               "idle\npress Space\nidle\npress Escape\n";

const HeldWriter HeldWriters[] = {
    {"the table", "Zanbrel", {}, SaveResult, "Zanbrel.Hig"},
    {"Go.Bat", "speedset", {}, "idle\npress Enter\n", "Go.Bat"},
    {"a capture", "Zanbrel", {}, "idle\nsnap shot\npress Escape\n", "shot.png"},
    {"the WAV file", "Zanbrel", {{"PC_AUDIO", "run.wav"}}, "idle\npress Escape\n", "run.wav"},
    {"the recording", "Zanbrel", {{"PC_RECORD", "run.keys"}}, "idle\npress Escape\n", "run.keys"},
    {"the film", "Zanbrel", {{"PC_FILM", "run.film"}}, "idle\npress Escape\n", "run.film"},
};

class HardeningSweepTest : public ::testing::TestWithParam<HeldWriter> {};

// The writer waits 3 s in each rename; meanwhile a run in its folder sweeps it. The writer's
// file is written whole all the same, and no work file is left.
TEST_P(HardeningSweepTest, ASweepBesideAWriterInItsRenameTakesNothing) {
  const HeldWriter& writer = GetParam();
  const TempFolder temp = MakeGameFolderWithoutLevels();
  WriteLevel(temp.path, 1, 1);
  // A table that a result of 1 level enters.
  WriteFileBytes(temp.path + "/Zanbrel.Hig", ScoreFileBytes({{"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3},
                                                            {"DAVE", 40, 2}, {"EVE", 10, 1}, {"FRED", 20, 1},
                                                            {"GINA", 30, 1}, {"HANS", 40, 1}, {"IDA", 50, 1},
                                                            {"JO", 60, 1}}));
  std::map<std::string, std::string> setup = writer.setup;
  setup["PC_CLOCK"] = "14:03:22.51";
  setup["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot run under a tracer
  ProcessLimits held;
  held.runner = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                 "-e", "inject=rename,renameat,renameat2:delay_enter=3000000"};
  StartedProgram started = StartHeadless(writer.program, temp.path, writer.script, {}, setup, held);
  const bool renaming = AwaitRename(started.pid);
  const ProgramRun beside = RunHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {}, {{"PC_CLOCK", "14:03:22.51"}});
  const ProgramRun run = FinishHeadless(started);
  ASSERT_TRUE(renaming) << run.output;
  EXPECT_EQ(beside.exitCode, 0) << beside.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(ReadFileBytes(temp.path + "/" + writer.written).empty());
  if (std::string(writer.written) == "Zanbrel.Hig") {
    const std::vector<ScorePlace> places = ScoreFilePlaces(ReadFileBytes(temp.path + "/Zanbrel.Hig"));
    bool entered = false;
    for (const ScorePlace& place : places) entered = entered || place.name == "ANN";
    EXPECT_TRUE(entered);
  }
  for (const auto& entry : fs::directory_iterator(temp.path))
    EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, HardeningSweepTest, ::testing::ValuesIn(HeldWriters),
                         [](const ::testing::TestParamInfo<HeldWriter>& info) { return TestNameOf(info.param.what); });

}  // namespace
