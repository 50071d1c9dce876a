// The regression demos: every script of tests/demos replayed by the game on the headless PC.
// A level's route (found by tools/solver) must end on its level-complete screen with no life
// lost; every demo's last screen, its sound and its film (every frame it showed, at its time)
// must be what manifest.sha256 names. A change to the PC, the costs or the play engine that
// changes anything a player sees fails here, naming the first frame that differs; that frame
// and the one before it are kept as pictures under the build folder. When the change is
// meant, re-solve the levels and regenerate the manifest (cmake --build build --target demos).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "hosts/common/film.h"

#include "tools/solver/demo_files.h"

namespace {

const std::string DemoFolder = std::string(ZANBREL_SOURCE_DIR) + "/tests/demos";

// Where a demo's film first differs from the one kept, with that frame and the one before it
// as pictures in `faults`.
std::string FilmFault(const std::string& script, const std::string& name, int level, const DemoFilm& film,
                      const std::string& faults) {
  DemoFilm kept;
  if (!ReadDemoFrames(ReadWholeFile(DemoFolder + "/" + name + ".frames"), kept))
    return "the film differs, and there is no " + name + ".frames to say where";
  const uint64_t frame = FirstDifferingFrame(kept, film);
  if (frame == 0) return "the film differs, but no frame of " + name + ".frames does";
  std::string said = "the film differs from " + FrameText(frame) + " on";
  const std::string folder = MakeWorkFolder("demo");
  std::string error;
  if (folder.empty() || !PrepareDemoFolder(ZANBREL_GAME_DIR, folder, level, error)) return said;
  const std::string frames = (frame > 1 ? std::to_string(frame - 1) + "," : "") + std::to_string(frame);
  ReplayDemo(std::string(ZANBREL_BINARY_DIR) + "/Zanbrel", folder, script, name, frames);
  std::filesystem::create_directories(faults);
  for (uint64_t number : {frame - 1, frame}) {
    char picture[32];
    std::snprintf(picture, sizeof picture, "frame-%06llu.png", static_cast<unsigned long long>(number));
    std::error_code failure;
    std::filesystem::copy_file(folder + "/" + picture, faults + "/" + picture, failure);
  }
  RemoveWorkFolder(folder);
  return said + "; it and the frame before it are in " + faults;
}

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
  DemoFilm film;
  ASSERT_TRUE(ReadRunFilm(ReadWholeFile(run.filmPath), film)) << name << ": the run wrote no film";
  const std::string faults = std::string(ZANBREL_BINARY_DIR) + "/demo-faults/" + name;
  std::filesystem::remove_all(faults);
  if (!expected.count(name + ".film") || film.digest != expected.at(name + ".film")) {
    ADD_FAILURE() << name << ": " << FilmFault(script, name, level, film, faults);
  } else {
    EXPECT_EQ(ReadWholeFile(DemoFolder + "/" + name + ".frames"), DemoFramesText(name, film))
        << name << ".frames is not the film the manifest names";
  }
  RemoveWorkFolder(folder);
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  return std::filesystem::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoReplayTest, testing::ValuesIn(DemoScripts(DemoFolder)), TestName);

// A film of `frames` frames whose picture at frame n is picture(n): the same number twice in a
// row is a frame that shows what the one before it showed.
DemoFilm FilmOf(uint64_t frames, const std::function<int(uint64_t)>& picture) {
  static Frame frame;
  frame = Frame{};
  frame.mode = FrameMode::Graphics;
  StartFilm(true);
  for (uint64_t n = 1; n <= frames; ++n) {
    frame.number = n;
    frame.time = static_cast<VirtualTime>(n) * FramePeriod;
    frame.pixels[1000] = static_cast<uint8_t>(picture(n));
    FilmFrame(frame);
  }
  DemoFilm film;
  EXPECT_TRUE(ReadRunFilm(FilmText(), film));
  return film;
}

// Changes every third frame, and stands still from frame 30 to 70 (so the line of frames 33 to
// 64 holds no change and is left out).
int Kept(uint64_t n) { return n >= 30 && n <= 70 ? 10 : static_cast<int>(n / 3 % 200); }

TEST(DemoFilesTest, AChangedFilmNamesTheFirstFrameThatDiffers) {
  const DemoFilm kept = FilmOf(100, Kept);
  ASSERT_EQ(kept.framesShown, 100u);
  EXPECT_EQ(kept.lines.count(33), 0u) << "a line without a change is left out";
  DemoFilm read;
  ASSERT_TRUE(ReadDemoFrames(DemoFramesText("level001", kept), read));
  EXPECT_EQ(read.lines, kept.lines);
  EXPECT_EQ(read.digest, kept.digest);
  EXPECT_EQ(read.framesShown, 100u);
  EXPECT_NE(DemoFramesText("level001", kept).find("\nframes 100 "), std::string::npos);
  for (const char* broken : {"", "frames 100 7\n", "frames 100 7 " "0123456789abcdef0123456789abcdef\n"})
    EXPECT_FALSE(ReadDemoFrames(broken, read)) << broken;
  EXPECT_FALSE(ReadDemoFrames(DemoFramesText("level001", kept) + "x 1234abcd ....\n", read));
  EXPECT_FALSE(ReadRunFilm(FilmText() + "12 not-a-line\n", read));
  ASSERT_TRUE(ReadDemoFrames(DemoFramesText("level001", kept), read));
  struct Case {
    const char* what;
    uint64_t frames;
    std::function<int(uint64_t)> picture;
    uint64_t first;  // 0: none differs
  };
  const Case cases[] = {
      {"the same film", 100, Kept, 0},
      {"a frame other while the picture stood still", 100, [](uint64_t n) { return n == 50 ? 99 : Kept(n); }, 50},
      {"a picture drawn otherwise", 100, [](uint64_t n) { return n >= 80 ? Kept(n) + 1 : Kept(n); }, 80},
      {"a change that never came", 100, [](uint64_t n) { return n == 81 ? Kept(80) : Kept(n); }, 81},
      {"a change a frame late", 100, [](uint64_t n) { return n == 3 ? Kept(2) : Kept(n); }, 3},
      {"a film that ends early", 70, Kept, 71},
      {"a film that goes on", 120, Kept, 101},
  };
  for (const Case& c : cases) {
    const DemoFilm now = FilmOf(c.frames, c.picture);
    EXPECT_EQ(FirstDifferingFrame(read, now), c.first) << c.what;
    EXPECT_EQ(now.digest == kept.digest, c.first == 0) << c.what;
  }
  EXPECT_EQ(FrameText(870), "frame 870 (12.413 s)");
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
