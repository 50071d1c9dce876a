// The outputs of a run (the WAV file, the recording, the film, the captures) on a disk that is
// full or in a place that cannot take them: the run ends with one line naming the file and exit
// status 74, and leaves no part of the file behind. A closed standard output never lets a file
// take its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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
    {"film on a full disk", {{"PC_FILM", "run.film"}}, "idle\nwait 1s\npress Escape\n", 2048,
     "PC_FILM: cannot write run.film: File too large\n", "run.film"},
    {"frame of the film on a full disk", {{"PC_FILMSNAP", "40"}}, "idle\npress Escape\n", 4096,
     "PC_CAPTURE: cannot write ./frame-000040.png: File too large\n", "frame-000040.png"},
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
  StartedProgram game = StartHeadless("Zanbrel", temp.path, output.script, {}, setup, {output.diskRoom});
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
