// The regression demos: every script of tests/demos replayed by the game on the headless PC.
// A level's route (found by tools/solver) must end on its level-complete screen with no life
// lost; every demo's last screen and its sound must be the bytes manifest.sha256 names. A change
// to the PC, the costs or the play engine that changes a game fails here; when it is meant,
// re-solve the levels and regenerate the manifest (cmake --build build --target demos).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tools/solver/demo_files.h"

namespace {

const std::string DemoFolder = std::string(ZANBREL_SOURCE_DIR) + "/tests/demos";

class DemoReplayTest : public testing::TestWithParam<std::string> {};

TEST_P(DemoReplayTest, EndsOnItsScreenWithTheSameBytes) {
  const std::string script = GetParam();
  const std::string name = std::filesystem::path(script).stem().string();
  const int level = DemoLevel(script);
  const std::map<std::string, std::string> expected = ReadManifest(DemoFolder + "/manifest.sha256");
  ASSERT_TRUE(expected.count(name + ".png") && expected.count(name + ".wav"))
      << name << " has no entries in manifest.sha256";
  const std::string folder = MakeWorkFolder("demo");
  ASSERT_FALSE(folder.empty());
  std::string error;
  ASSERT_TRUE(PrepareDemoFolder(ZANBREL_GAME_DIR, folder, level, error)) << error;
  const DemoRun run = ReplayDemo(std::string(ZANBREL_BINARY_DIR) + "/Zanbrel", folder, script, name);
  EXPECT_EQ(run.exitCode, 124) << "the script should run out on the last screen";
  if (level != 0) {
    EXPECT_GE(LifeIconsInSnap(run.snapPath, folder + "/ZanbRel.SGP"), 4) << "a life was lost";
  }
  EXPECT_EQ(Sha256Hex(ReadWholeFile(run.snapPath)), expected.at(name + ".png")) << name << ".png differs";
  EXPECT_EQ(Sha256Hex(ReadWholeFile(run.audioPath)), expected.at(name + ".wav")) << name << ".wav differs";
  RemoveWorkFolder(folder);
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  return std::filesystem::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoReplayTest, testing::ValuesIn(DemoScripts(DemoFolder)), TestName);

TEST(DemoFilesTest, Sha256OfKnownTexts) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(DemoFilesTest, ALevelDemoPlaysItsLevelAtItsParity) {
  EXPECT_EQ(DemoLevel("tests/demos/level007.script"), 7);
  EXPECT_EQ(DemoLevel("game.script"), 0);
  for (int level : {7, 8}) {
    const std::string folder = MakeWorkFolder("demo");
    std::string error;
    ASSERT_TRUE(PrepareDemoFolder(ZANBREL_GAME_DIR, folder, level, error)) << error;
    char own[32];
    std::snprintf(own, sizeof own, "/Zanb%04d.Rel", level);
    const std::string levelBytes = ReadWholeFile(std::string(ZANBREL_GAME_DIR) + own);
    if (level % 2 == 1) {
      EXPECT_EQ(ReadWholeFile(folder + "/Zanb0001.Rel"), levelBytes);
      EXPECT_FALSE(std::filesystem::exists(folder + "/Zanb0002.Rel"));
    } else {
      EXPECT_EQ(ReadWholeFile(folder + "/Zanb0001.Rel"), EmptyLevelBytes());
      EXPECT_EQ(ReadWholeFile(folder + "/Zanb0002.Rel"), levelBytes);
      EXPECT_FALSE(std::filesystem::exists(folder + "/Zanb0003.Rel"));
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/ZanbRel.SGP"));
    RemoveWorkFolder(folder);
  }
}

}  // namespace
