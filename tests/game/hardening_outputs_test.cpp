// The outputs of a run (the WAV file, the recording, the captures, standard output) on a disk
// that is full, under a file-size limit (`ulimit -f`, whose signal the programs do not die of)
// or in a place that cannot take them: the run ends with one line naming the output and exit
// status 74, and leaves no part of the file behind. The files the programs replace themselves
// (the table, Go.Bat) fail to be written in the same way on every kind of full disk: one
// run-time error, the old file as it was. A closed standard output never lets a file take its
// place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct LostOutput {
  const char* what;
  std::map<std::string, std::string> setup;
  std::string script;
  uint64_t diskRoom;  // bytes a file may have; 0: as much as it needs
  std::string line;   // the one line of the run
  const char* lost;   // the file that must not be there
};

void PrintTo(const LostOutput& output, std::ostream* out) { *out << output.what; }

const LostOutput LostOutputs[] = {
    {"WAV file on a full disk", {{"PC_AUDIO", "run.wav"}}, "idle\nwait 1s\npress Escape\n", 16384,
     "PC_AUDIO: cannot write run.wav: File too large\n", "run.wav"},
    {"recording on a full disk", {{"PC_RECORD", "keys"}}, "idle\ntype " + std::string(200, 'a') + "\npress Escape\n",
     1024, "PC_RECORD: cannot write keys: File too large\n", "keys"},
    {"capture on a full disk", {}, "idle\nsnap title\npress Escape\n", 4096,
     "PC_CAPTURE: cannot write ./title.png: File too large\n", "title.png"},
    {"capture onto a folder", {}, "idle\nsnap sub\npress Escape\n", 0,
     "PC_CAPTURE: cannot write ./sub.png: Is a directory\n", nullptr},
};

class HardeningOutputsTest : public ::testing::TestWithParam<LostOutput> {};

TEST_P(HardeningOutputsTest, ALostOutputEndsTheRunWithOneLine) {
  const LostOutput& output = GetParam();
  const TempFolder temp;
  CopyGameFolder(temp.path);
  fs::create_directory(temp.path + "/sub.png");
  std::map<std::string, std::string> setup = output.setup;
  setup["PC_CLOCK"] = "12:00:00.00";
  ProcessLimits limits;
  limits.fileSize = output.diskRoom;
  limits.fileSizeSignalIgnored = false;  // as `ulimit -f` leaves it
  StartedProgram game = StartHeadless("Zanbrel", temp.path, output.script, {}, setup, limits);
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 74);
  // The line comes last: after the game's own lines when the output is written at the end.
  ASSERT_GE(run.output.size(), output.line.size()) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - output.line.size()), output.line);
  EXPECT_EQ(run.output.find("cannot write"), run.output.rfind("cannot write"));
  if (output.lost) {
    EXPECT_FALSE(fs::exists(temp.path + "/" + output.lost));
  }
  for (const auto& entry : fs::directory_iterator(temp.path))
    EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, HardeningOutputsTest, ::testing::ValuesIn(LostOutputs),
                         [](const ::testing::TestParamInfo<LostOutput>& info) { return TestNameOf(info.param.what); });

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A disk out of room for the file the program replaces: a file system of its own (tmpfs, in a
// mount namespace of the run's own, so nothing stays mounted) with no file entry left, or no
// byte, or a file-size limit.
struct FullDisk {
  const char* what;
  const char* mount;  // the tmpfs's options; nullptr: no file system of its own
  bool filled;        // the file system's bytes filled up before the run
  uint64_t fileSize;  // the file-size limit; 0: none
};

void PrintTo(const FullDisk& disk, std::ostream* out) { *out << disk.what; }

// The folder's files on the file system of the disk, the program run there, and what it left
// copied back into the folder (`after/`).
const char* const OnOwnDisk =
    "set -e; root=$1; disk=\"$root/disk\"; mkdir \"$disk\" \"$root/after\"; mount -t tmpfs -o \"$2\" tmpfs \"$disk\"; "
    "cp -p ./* \"$disk\"; if [ \"$3\" = filled ]; then cat /dev/zero >\"$disk/zero\" 2>/dev/null || true; fi; "
    "cd \"$disk\"; shift 3; set +e; \"$@\"; status=$?; rm -f zero; cp -p ./* \"$root/after\"; exit $status";

const FullDisk FullDisks[] = {
    {"a disk out of file entries", "size=1m,nr_inodes=7", false, 0},
    {"a disk out of bytes", "size=256k,nr_inodes=100", true, 0},
    {"a file-size limit", nullptr, false, 100},
};

class HardeningFullDiskTest : public ::testing::TestWithParam<FullDisk> {};

TEST_P(HardeningFullDiskTest, TheReplacedFilesAreARunTimeErrorAndStayAsTheyWere) {
  const FullDisk& disk = GetParam();
  // Go.Bat is shorter than the line that a limit below its size would cut: the limit is tried
  // on the table alone.
  for (const char* program : {"Zanbrel", "speedset"}) {
    if (disk.fileSize && std::string(program) == "speedset") continue;
    SCOPED_TRACE(program);
    const TempFolder temp = MakeGameFolderWithoutLevels();
    const std::string game = temp.path + "/game";
    fs::create_directory(game);
    for (const auto& entry : fs::directory_iterator(temp.path))
      if (entry.is_regular_file()) fs::rename(entry.path(), game / entry.path().filename());
    WriteLevel(game, 1, 1);
    const std::string batch = "@Echo Off\r\nZanbrel.Exe 1.00\r\n";
    WriteFileBytes(game + "/Go.Bat", batch);
    const std::string table = ReadFileBytes(game + "/Zanbrel.Hig");
    const std::set<std::string> names = NamesIn(game);
    ProcessLimits limits;
    limits.fileSize = disk.fileSize;
    limits.fileSizeSignalIgnored = false;
    if (disk.mount)
      limits.runner = {"unshare", "-Urm", "sh", "-c", OnOwnDisk, "sh", temp.path, disk.mount, disk.filled ? "filled" : "-"};
    const bool playing = std::string(program) == "Zanbrel";
    const std::string script = playing ? "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype ANN\npress Enter\n"
                                      "idle\npress Space\nidle\npress Escape\n"
                                    : "idle\npress Enter\n";
    StartedProgram started = StartHeadless(program, game, script, {}, {{"PC_CLOCK", "14:03:22.51"}}, limits);
    const ProgramRun run = FinishHeadless(started);
    const std::string file = playing ? "Zanbrel.Hig" : "Go.Bat";
    EXPECT_EQ(run.exitCode, 101) << run.output;
    EXPECT_NE(run.output.find("Runtime error 101: disk write error, file " + file + "\n"), std::string::npos) << run.output;
    const std::string after = disk.mount ? temp.path + "/after" : game;
    EXPECT_EQ(NamesIn(after), names);
    EXPECT_EQ(ReadFileBytes(after + "/Zanbrel.Hig"), table);
    EXPECT_EQ(ReadFileBytes(after + "/Go.Bat"), batch);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFullDisk, HardeningFullDiskTest, ::testing::ValuesIn(FullDisks),
                         [](const ::testing::TestParamInfo<FullDisk>& info) { return TestNameOf(info.param.what); });

// Standard output that cannot take the program's lines (a full disk, a pipe that nobody reads):
// the run says so in one line on standard error and ends with status 74, as for any lost
// output.
TEST(HardeningOutputsTest, StandardOutputThatCannotBeWrittenIsALostOutput) {
  struct Case {
    const char* what;
    ProcessLimits limits;
    std::string reason;
  };
  ProcessLimits full, unread;
  full.outputTo = "/dev/full";
  unread.outputUnread = true;
  for (const Case& output : {Case{"a full disk", full, "No space left on device"}, Case{"a pipe nobody reads", unread, "Broken pipe"}}) {
    SCOPED_TRACE(output.what);
    const TempFolder temp;
    CopyGameFolder(temp.path);
    StartedProgram game = StartHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {}, {{"PC_CLOCK", "12:00:00.00"}}, output.limits);
    const ProgramRun run = FinishHeadless(game);
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.output, "Zanbrel: cannot write standard output: " + output.reason + "\n");
  }
}

TEST(HardeningOutputsTest, AClosedStandardOutputKeepsTheLinesOutOfTheWavFile) {
  const TempFolder temp;
  CopyGameFolder(temp.path);
  ProcessLimits closed;
  closed.outputClosed = true;
  StartedProgram game = StartHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {},
                                      {{"PC_AUDIO", "run.wav"}, {"PC_CLOCK", "12:00:00.00"}}, closed);
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string wav = ReadFileBytes(temp.path + "/run.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.find("Morvanth"), std::string::npos);
  const uint32_t dataBytes = static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                             static_cast<uint8_t>(wav[42]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
  EXPECT_EQ(dataBytes + 44u, wav.size());
}

}  // namespace
