// The machine's skip of busy waits changes nothing a program does: with PC_SKIPWAITS on and off,
// a game (play, a lost life, a high-score entry) leaves the same snaps, sound, recording and
// high-score file, and the speed utility writes the same factor.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {
namespace fs = std::filesystem;

// Every file the run left in its folder (captures, sound and recording included), by name.
std::map<std::string, std::string> RunAndCollect(const std::string& program, const std::string& script,
                                                 const std::vector<std::string>& arguments, bool skip) {
  const TempFolder temp;
  CopyGameFolder(temp.path);
  const std::string captures = temp.path + "/captures";
  fs::create_directory(captures);
  const ProgramRun run = RunHeadless(program, temp.path, script, arguments,
                                     {{"PC_CLOCK", "12:00:00.00"},
                                      {"PC_SKIPWAITS", skip ? "1" : "0"},
                                      {"PC_CAPTURE", captures},
                                      {"PC_AUDIO", temp.path + "/sound.wav"},
                                      {"PC_RECORD", temp.path + "/record.script"}});
  std::map<std::string, std::string> files{{"exit", std::to_string(run.exitCode)}, {"output", run.output}};
  for (const auto& entry : fs::recursive_directory_iterator(temp.path))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), temp.path).string()] = ReadFileBytes(entry.path().string());
  return files;
}

// The files of the run without the skip, after checking that the run with it left the same.
std::map<std::string, std::string> ExpectSameWithSkipOnAndOff(const std::string& program, const std::string& script,
                                                              const std::vector<std::string>& arguments = {}) {
  const auto each = RunAndCollect(program, script, arguments, false);
  const auto skipped = RunAndCollect(program, script, arguments, true);
  EXPECT_EQ(each.size(), skipped.size());
  for (const auto& [name, bytes] : each) {
    if (!skipped.count(name)) {
      ADD_FAILURE() << name << " missing with the skip";
      continue;
    }
    EXPECT_TRUE(skipped.at(name) == bytes) << name << " differs";
  }
  EXPECT_TRUE(each.count("sound.wav") && each.count("record.script"));
  return each;
}
}  // namespace

TEST(BusyWaitSkip, AGameLeavesTheSameFiles) {
  const auto files = ExpectSameWithSkipOnAndOff(
      "Zanbrel",
      "idle\nsnap t0\npress Enter\nwait 1500ms\nsnap p0\ndown Right\nwait 900ms\nsnap p1\nup Right\n"
      "down Down\nwait 700ms\nup Down\nsnap p2\ndown Escape\nwait 300ms\nup Escape\nidle\nsnap a2\n"
      "type ZOE\npress Enter\nidle\nsnap a4\npress Space\nidle\nsnap a5\npress Escape\n",
      {"1.5"});
  EXPECT_TRUE(files.count("Zanbrel.Hig") && files.count("captures/a5.png"));
}

TEST(BusyWaitSkip, TheSpeedUtilityWritesTheSameFactor) {
  const auto files = ExpectSameWithSkipOnAndOff("speedset", "idle\ntext s0\npress Enter\nidle\ntext s1\npress Enter\n");
  EXPECT_TRUE(files.count("Go.Bat"));
}
