// The libretro core driven by the tests' own frontend (core_frontend.h). A frontend gives input
// once a frame, so every demo's keys are given at the frames they fall in: the headless game
// replays the demo's script with a recording (which puts the script's waits for the program at
// their times), each key of it is moved to the start of its frame, and the core given those
// keys frame by frame must show the film the headless host shows for the same keys at the same
// times. Up to the demo's first key both are the demo's own film. A save state taken at a
// random frame and loaded into a freshly opened core goes on with the same film; damaged and
// foreign states are refused with the run going on (a state is the run's journal so far); a
// state saved past the high-score table's write holds the table as it was; the core unloads
// and loads again; the game
// speed of its options slows the game as the native start does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "hosts/common/film.h"
#include "hosts/common/journal.h"
#include "hosts/common/sha256.h"
#include "hosts/libretro/core_state.h"
#include "tests/libretro/core_frontend.h"
#include "tests/support/test_support.h"
#include "tools/solver/demo_files.h"

namespace fs = std::filesystem;

namespace {
const std::string DemoFolder = std::string(ZANBREL_SOURCE_DIR) + "/tests/demos";

std::string FilmLinesFrom(const std::string& film, uint64_t after) {
  std::istringstream lines(film);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    if (std::strtoull(line.c_str(), nullptr, 10) > after) kept += line + "\n";
  }
  return kept;
}

// A demo made ready for the core: its keys a frame at a time, and the film the headless host
// shows for them.
struct FramedDemo {
  std::string name;
  int level = 0;
  std::map<uint64_t, std::vector<CoreKeyPress>> keys;
  DemoFilm film;
  uint64_t firstKeyFrame = 0;
};

// Work folders of a test, gone at its end.
struct WorkFolder {
  std::string path = MakeWorkFolder("libretro");
  ~WorkFolder() { RemoveWorkFolder(path); }
};

bool FrameDemo(const std::string& script, const std::string& work, FramedDemo& demo, std::string& error) {
  demo.name = fs::path(script).stem().string();
  demo.level = DemoLevel(script);
  const std::string recorded = work + "/recorded", framed = work + "/framed";
  fs::create_directories(recorded);
  fs::create_directories(framed);
  if (!PrepareDemoFolder(ZANBREL_GAME_DIR, recorded, demo.level, error) ||
      !PrepareDemoFolder(ZANBREL_GAME_DIR, framed, demo.level, error))
    return false;
  RunHeadless(recorded, script, recorded + "/run.film", recorded + "/run.script");
  std::string framedScript;
  if (!KeysByFrame(ReadWholeFile(recorded + "/run.script"), demo.keys, framedScript, error)) return false;
  WriteFileBytes(work + "/framed.script", framedScript);
  RunHeadless(framed, work + "/framed.script", framed + "/run.film", "");
  DemoFilm own;
  if (!ReadRunFilm(ReadWholeFile(framed + "/run.film"), demo.film) ||
      !ReadRunFilm(ReadWholeFile(recorded + "/run.film"), own)) {
    error = "the headless runs wrote no film";
    return false;
  }
  demo.firstKeyFrame = demo.keys.empty() ? 0 : demo.keys.begin()->first;
  // Up to the first key, the film is the demo's own.
  const uint64_t differs = FirstDifferingFrame(own, demo.film);
  if (differs != 0 && differs <= demo.firstKeyFrame) {
    error = "the keys moved to their frames change the film before the first of them";
    return false;
  }
  return true;
}

// The core in `work`/save with the demo's game folder, keeping its data as it is.
void PrepareCoreFolder(const std::string& work, int level) {
  Front = FrontendState{};
  Front.saveFolder = work + "/save";
  fs::create_directories(Front.saveFolder + "/zanbrel");
  std::string error;
  ASSERT_TRUE(PrepareDemoFolder(ZANBREL_GAME_DIR, Front.saveFolder + "/zanbrel", level, error)) << error;
  Front.options = {{"zanbrel_data", "keep"}, {"zanbrel_factor", "none"}, {"zanbrel_speedset", "off"}};
}

// What the core said, a line each.
std::string Said() {
  std::string said;
  for (const std::string& line : Front.log) said += line + (line.empty() || line.back() != '\n' ? "\n" : "");
  return said;
}

std::string FilmDigest() {
  DemoFilm film;
  return ReadRunFilm(FilmText(), film) ? film.digest : "";
}

class CoreDemoTest : public testing::TestWithParam<std::string> {};

TEST_P(CoreDemoTest, ShowsTheFilmOfItsKeysFrameByFrame) {
  WorkFolder work;
  FramedDemo demo;
  std::string error;
  ASSERT_TRUE(FrameDemo(GetParam(), work.path, demo, error)) << error;
  PrepareCoreFolder(work.path, demo.level);
  Front.keysByRun = demo.keys;
  CoreFrontend core;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  RunCoreTo(core, demo.film.framesShown);
  EXPECT_EQ(Front.lastFrame, demo.film.framesShown);
  DemoFilm shown;
  ASSERT_TRUE(ReadRunFilm(FilmText(), shown));
  EXPECT_EQ(shown.digest, demo.film.digest)
      << demo.name << ": the core's film differs from " << FrameText(FirstDifferingFrame(demo.film, shown)) << " on";
  EXPECT_TRUE(CloseCore(core));
}

std::string DemoName(const testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Demos, CoreDemoTest, testing::ValuesIn(DemoScripts(DemoFolder)), DemoName);

TEST(CoreStateTest, AStateLoadedIntoAFreshCoreGoesOnWithTheSameFilm) {
  for (const char* name : {"level002", "deaths"}) {
    WorkFolder work;
    FramedDemo demo;
    std::string error;
    ASSERT_TRUE(FrameDemo(DemoFolder + "/" + name + ".script", work.path, demo, error)) << error;
    const uint64_t end = demo.film.framesShown;
    std::random_device seed;
    const unsigned drawn = seed();
    std::mt19937 random(drawn);
    const uint64_t saved = 2 + random() % (end - 12);
    SCOPED_TRACE(std::string(name) + ": saved at frame " + std::to_string(saved) + " (seed " + std::to_string(drawn) + ")");

    PrepareCoreFolder(work.path, demo.level);
    Front.keysByRun = demo.keys;
    CoreFrontend core;
    ASSERT_TRUE(OpenCore(core, error)) << error;
    ASSERT_TRUE(StartCore(core));
    RunCoreTo(core, saved);
    ASSERT_EQ(Front.lastFrame, saved);
    std::vector<uint8_t> state(core.serializeSize());
    ASSERT_TRUE(core.serialize(state.data(), state.size()));
    RunCoreTo(core, end);
    const std::string whole = FilmText();
    EXPECT_EQ(FilmDigest(), demo.film.digest);
    ASSERT_TRUE(CloseCore(core));

    // A fresh core: the keys still to come are given at the same runs as before the save.
    const auto keys = demo.keys;
    const std::string save = Front.saveFolder;
    Front = FrontendState{};
    Front.saveFolder = save;
    Front.options = {{"zanbrel_data", "keep"}, {"zanbrel_factor", "none"}, {"zanbrel_speedset", "off"}};
    ASSERT_TRUE(OpenCore(core, error)) << error;
    ASSERT_TRUE(StartCore(core));
    Front.lastFrame = 0;
    StartFilm(true);
    ASSERT_TRUE(core.unserialize(state.data(), state.size())) << Said();
    EXPECT_EQ(Front.lastFrame, saved);
    Front.runs = saved - 1;
    Front.keysByRun = keys;
    // The keys held when the state was saved are held in the fresh frontend too.
    std::map<unsigned, bool> held;
    for (const auto& [run, presses] : keys)
      for (const CoreKeyPress& press : presses)
        if (run < saved) held[press.keycode] = press.down;
    auto& first = Front.keysByRun[saved];
    for (const auto& [keycode, down] : held)
      if (down) first.insert(first.begin(), CoreKeyPress{keycode, true});
    RunCoreTo(core, end);
    EXPECT_EQ(FilmLinesFrom(FilmText(), saved), FilmLinesFrom(whole, saved));
    EXPECT_TRUE(CloseCore(core));
  }
}

// Held by the Pause key, the PC's clock stands still and the frontend's turns come at one
// virtual time: a state saved in the hold, after a key pressed in it that does not end it (a
// shift key), goes on in a fresh core as the run itself does once a key ends the hold.
TEST(CoreStateTest, AStateSavedWhileThePauseKeyHoldsTheGameGoesOnTheSame) {
  WorkFolder work;
  PrepareCoreFolder(work.path, 0);
  const uint64_t saved = 206, end = 700;
  std::map<uint64_t, std::vector<CoreKeyPress>> keys = {
      {50, {{RETROK_RETURN, true}}},  {54, {{RETROK_RETURN, false}}}, {200, {{RETROK_PAUSE, true}}},
      {201, {{RETROK_PAUSE, false}}}, {203, {{RETROK_LSHIFT, true}}}, {208, {{RETROK_LSHIFT, false}}},
      {211, {{RETROK_RIGHT, true}}},  {214, {{RETROK_RIGHT, false}}}, {230, {{RETROK_UP, true}}},
      {235, {{RETROK_UP, false}}},
  };
  Front.keysByRun = keys;
  setenv("PC_CLOCK", "12:00:00.00", 1);
  CoreFrontend core;
  std::string error;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  while (Front.runs < 202) core.run();
  const uint64_t heldAt = Front.lastFrame;
  while (Front.runs < saved) core.run();
  ASSERT_EQ(Front.lastFrame, heldAt) << "the Pause key does not hold the game";
  std::vector<uint8_t> state(core.serializeSize());
  ASSERT_TRUE(core.serialize(state.data(), state.size()));
  Journal journal;
  CorePlan plan;
  ASSERT_TRUE(ReadCoreState(state.data(), state.size(), journal, plan, error)) << error;
  ASSERT_FALSE(journal.keys.empty());
  EXPECT_EQ(journal.keys.back().key, KeyLeftShift);
  RunCoreTo(core, end);
  ASSERT_GT(Front.lastFrame, heldAt + 100) << "the hold did not end";
  const std::string whole = FilmText();
  ASSERT_TRUE(CloseCore(core));

  const std::string save = Front.saveFolder;
  const auto options = Front.options;
  Front = FrontendState{};
  Front.saveFolder = save;
  Front.options = options;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  Front.lastFrame = 0;
  StartFilm(true);
  ASSERT_TRUE(core.unserialize(state.data(), state.size())) << Said();
  EXPECT_EQ(Front.lastFrame, heldAt);
  Front.runs = saved;
  Front.keysByRun = keys;
  Front.keysByRun[saved + 1].push_back({RETROK_LSHIFT, true});  // held in the fresh frontend too
  RunCoreTo(core, end);
  EXPECT_EQ(FilmLinesFrom(FilmText(), heldAt), FilmLinesFrom(whole, heldAt));
  EXPECT_TRUE(CloseCore(core));
}

// Two games of one run: the whole-game demo, its result entered into the table and the title
// back, then a second game started from the title and played. A state saved in the second game carries the table as it
// was before the first game's result entered it: loaded into a fresh core it replays the write
// in memory, goes on with the film of the run never stopped and leaves the table with the
// first result once; with the table changed on disk since, it is refused and the table stays.
TEST(CoreStateTest, AStateSavedPastTheTablesWriteGoesOnWithTheTableWrittenOnce) {
  WorkFolder work;
  FramedDemo demo;
  std::string error;
  ASSERT_TRUE(FrameDemo(DemoFolder + "/game.script", work.path, demo, error)) << error;
  PrepareCoreFolder(work.path, demo.level);
  const std::string table = Front.saveFolder + "/zanbrel/Zanbrel.Hig", before = ReadWholeFile(table);
  ASSERT_FALSE(before.empty());
  const uint64_t second = Seconds / FramePeriod, last = demo.keys.rbegin()->first;
  auto keys = demo.keys;
  uint64_t at = last + second;
  auto press = [&](unsigned keycode, double held, double after) {
    keys[at].push_back({keycode, true});
    at += static_cast<uint64_t>(held * second);
    keys[at].push_back({keycode, false});
    at += static_cast<uint64_t>(after * second);
  };
  press(RETROK_RETURN, 0.1, 4);
  const uint64_t saved = at;  // in the second game, no key held
  at += static_cast<uint64_t>(0.5 * second);
  press(RETROK_RIGHT, 1, 3);
  press(RETROK_LEFT, 1, 3);
  const uint64_t end = at;

  Front.keysByRun = keys;
  CoreFrontend core;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  while (Front.runs < saved) core.run();
  const std::string entered = ReadWholeFile(table);
  ASSERT_NE(entered, before) << "the first game's result is in the table";
  std::vector<uint8_t> state(core.serializeSize());
  ASSERT_TRUE(core.serialize(state.data(), state.size())) << Said();
  const uint64_t savedFrame = Front.lastFrame;
  Journal journal;
  CorePlan plan;
  ASSERT_TRUE(ReadCoreState(state.data(), state.size(), journal, plan, error)) << error;
  ASSERT_EQ(journal.written.size(), 1u);
  EXPECT_EQ(journal.written[0].name, "Zanbrel.Hig");
  EXPECT_TRUE(journal.written[0].present && journal.written[0].bytes == before) << "the table as it was before";
  while (Front.runs < end) core.run();
  const std::string whole = FilmText();
  ASSERT_EQ(ReadWholeFile(table), entered) << "the second game is still under way";
  ASSERT_TRUE(CloseCore(core));

  const std::string save = Front.saveFolder;
  const auto options = Front.options;
  auto reopen = [&] {
    Front = FrontendState{};
    Front.saveFolder = save;
    Front.options = options;
    ASSERT_TRUE(OpenCore(core, error)) << error;
    ASSERT_TRUE(StartCore(core));
  };
  reopen();
  Front.lastFrame = 0;
  StartFilm(true);
  ASSERT_TRUE(core.unserialize(state.data(), state.size())) << Said();
  EXPECT_EQ(Front.lastFrame, savedFrame);
  EXPECT_EQ(ReadWholeFile(table), entered) << "the load wrote the table";
  Front.runs = saved;
  Front.keysByRun = keys;
  while (Front.runs < end) core.run();
  EXPECT_EQ(FilmLinesFrom(FilmText(), savedFrame), FilmLinesFrom(whole, savedFrame));
  EXPECT_EQ(ReadWholeFile(table), entered) << "the table holds the first result once";
  ASSERT_TRUE(CloseCore(core));

  // A state whose table before is not the one the run read there is refused too.
  reopen();
  Journal crafted = journal;
  crafted.written[0].bytes[0] = static_cast<char>(crafted.written[0].bytes[0] ^ 1);
  std::string text;
  ASSERT_TRUE(WriteCoreState(crafted, text));
  Front.log.clear();
  EXPECT_FALSE(core.unserialize(text.data(), text.size()));
  EXPECT_NE(Said().find("Zanbrel.Hig was not as the game read it"), std::string::npos) << Said();
  EXPECT_EQ(ReadWholeFile(table), entered);
  ASSERT_TRUE(CloseCore(core));

  std::string changed = entered;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  WriteFileBytes(table, changed);
  reopen();
  Front.log.clear();
  EXPECT_FALSE(core.unserialize(state.data(), state.size()));
  EXPECT_NE(Said().find("Zanbrel.Hig is not as the game left it"), std::string::npos) << Said();
  EXPECT_EQ(ReadWholeFile(table), changed);
  EXPECT_TRUE(CloseCore(core));
}

// A table too large to keep as it was (the game reads its ten records and ignores the rest):
// no state is saved once the game has written it (a load would replay the write on the disk);
// the next start saves again.
TEST(CoreStateTest, NoStateIsSavedOnceTheGameHasWrittenATableTooLargeToKeep) {
  WorkFolder work;
  FramedDemo demo;
  std::string error;
  ASSERT_TRUE(FrameDemo(DemoFolder + "/game.script", work.path, demo, error)) << error;
  PrepareCoreFolder(work.path, demo.level);
  const std::string table = Front.saveFolder + "/zanbrel/Zanbrel.Hig";
  WriteFileBytes(table, ReadWholeFile(table) + std::string(LargestWrittenEntry, 'x'));
  const std::string before = ReadWholeFile(table);
  Front.keysByRun = demo.keys;
  CoreFrontend core;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  std::vector<uint8_t> state(core.serializeSize());
  RunCoreTo(core, demo.firstKeyFrame + 10);
  EXPECT_TRUE(core.serialize(state.data(), state.size())) << Said();
  RunCoreTo(core, demo.film.framesShown);
  ASSERT_NE(ReadWholeFile(table), before) << "the demo's game ends with its result in the table";
  Front.log.clear();
  EXPECT_FALSE(core.serialize(state.data(), state.size()));
  EXPECT_NE(Said().find("no save state"), std::string::npos) << Said();
  core.reset();
  core.run();
  EXPECT_TRUE(core.serialize(state.data(), state.size())) << Said();
  EXPECT_TRUE(CloseCore(core));
}

// The game speed of the core's options slows the game at its next start on top of Go.Bat's
// factor, as the native start does: at 50 % the game's command line is that factor times two,
// the film is the headless game's given that factor for the same keys at the same frames, the
// start says so in the native start's line, and Go.Bat stays as it was.
TEST(CoreSpeedTest, AtHalfSpeedTheGameStartsWithGoBatsFactorTimesTwo) {
  WorkFolder work;
  FramedDemo demo;
  std::string error;
  ASSERT_TRUE(FrameDemo(DemoFolder + "/deaths.script", work.path, demo, error)) << error;
  const std::string slow = work.path + "/slow";
  fs::create_directories(slow);
  ASSERT_TRUE(PrepareDemoFolder(ZANBREL_GAME_DIR, slow, demo.level, error)) << error;
  RunHeadless(slow, work.path + "/framed.script", slow + "/run.film", "", nullptr, "2.20");
  DemoFilm halved;
  ASSERT_TRUE(ReadRunFilm(ReadWholeFile(slow + "/run.film"), halved));
  ASSERT_NE(halved.digest, demo.film.digest) << "the factor 2.20 plays as the game's own 1.00";

  PrepareCoreFolder(work.path, demo.level);
  const std::string goBat = Front.saveFolder + "/zanbrel/Go.Bat", batch = "@Echo Off\r\nZanbrel.Exe 1.10\r\n";
  WriteFileBytes(goBat, batch);
  Front.options["zanbrel_factor"] = "Go.Bat";
  Front.options["zanbrel_speed"] = "50";
  Front.keysByRun = demo.keys;
  CoreFrontend core;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  RunCoreTo(core, halved.framesShown);
  EXPECT_EQ(Front.lastFrame, halved.framesShown);
  DemoFilm shown;
  ASSERT_TRUE(ReadRunFilm(FilmText(), shown));
  EXPECT_EQ(shown.digest, halved.digest) << "the core's film differs from "
                                         << FrameText(FirstDifferingFrame(halved, shown)) << " on";
  std::vector<uint8_t> bytes(core.serializeSize());
  ASSERT_TRUE(core.serialize(bytes.data(), bytes.size()));
  Journal journal;
  CorePlan plan;
  ASSERT_TRUE(ReadCoreState(bytes.data(), bytes.size(), journal, plan, error)) << error;
  EXPECT_EQ(journal.header.command, "2.20") << "the game's command line";
  const std::string line = "Zanbrel plays at 50 % speed: the factor 2.20 (the measured 1.10 times 2.00).";
  EXPECT_EQ(std::count(Front.log.begin(), Front.log.end(), line + "\n"), 1) << Said();  // the log
  EXPECT_EQ(std::count(Front.log.begin(), Front.log.end(), line), 1) << Said();          // the message
  EXPECT_TRUE(CloseCore(core));
  EXPECT_EQ(ReadWholeFile(goBat), batch) << "Go.Bat stays as the speed utility wrote it";
}

// The title screen of a core in a fresh folder, run to `frame`.
void StartTitle(CoreFrontend& core, const std::string& work, uint64_t frame) {
  PrepareCoreFolder(work, 0);
  setenv("PC_CLOCK", "12:00:00.00", 1);  // the title's sparkles follow the clock
  std::string error;
  ASSERT_TRUE(OpenCore(core, error)) << error;
  ASSERT_TRUE(StartCore(core));
  RunCoreTo(core, frame);
  ASSERT_EQ(Front.lastFrame, frame);
}

// A state is refused whole, with a word in the frontend's log, and the run under way goes on.
void ExpectRefused(CoreFrontend& core, const std::vector<uint8_t>& bytes, const std::string& what) {
  const uint64_t before = Front.lastFrame;
  Front.log.clear();
  EXPECT_FALSE(core.unserialize(bytes.data(), bytes.size())) << what;
  EXPECT_FALSE(Front.log.empty()) << what << ": refused without a word";
  core.run();
  EXPECT_EQ(Front.lastFrame, before + 1) << what << ": the run under way did not go on";
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Written(const Journal& journal) {
  std::string text;
  EXPECT_TRUE(WriteCoreState(journal, text));
  return Bytes(text);
}

TEST(CoreStateTest, AStateIsTheJournalOfTheRunSoFar) {
  WorkFolder work;
  CoreFrontend core;
  StartTitle(core, work.path, 120);
  std::vector<uint8_t> bytes(core.serializeSize());
  ASSERT_TRUE(core.serialize(bytes.data(), bytes.size()));
  EXPECT_FALSE(core.serialize(bytes.data(), bytes.size() / 2)) << "a state needs the size the core asked for";
  const std::string text(reinterpret_cast<const char*>(bytes.data()));
  Journal journal;
  std::string why;
  ASSERT_TRUE(ParseJournal(text, journal, why)) << why;
  EXPECT_EQ(journal.keptLength, text.size()) << "the journal ends at its moment";
  EXPECT_TRUE(std::all_of(bytes.begin() + text.size(), bytes.end(), [](uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(journal.header.program, "Zanbrel");
  EXPECT_EQ(journal.header.folder, Front.saveFolder + "/zanbrel");
  EXPECT_EQ(journal.header.clockHundredths, 12u * 360000u);
  EXPECT_EQ(journal.header.command, "") << "the factor none: the game without a command line";
  EXPECT_TRUE(journal.keys.empty());
  EXPECT_EQ(journal.last.frame, 120u);
  EXPECT_EQ(journal.last.time, 120 * FramePeriod);
  // Every file of the game folder as the game found it, Go.Bat aside.
  std::map<std::string, std::string> files;
  for (const JournalFile& file : journal.files) files[file.entry] = file.digest;
  const std::string folder = Front.saveFolder + "/zanbrel";
  size_t present = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "Go.Bat") continue;
    ++present;
    EXPECT_EQ(files[name], Sha256Hex(ReadWholeFile(entry.path().string()))) << name;
  }
  EXPECT_EQ(files.size(), present);
  EXPECT_EQ(files.count("Zanbrel.Hig"), 1u);
  EXPECT_TRUE(CloseCore(core));
}

TEST(CoreStateTest, ADamagedOrForeignStateIsRefusedAndTheRunGoesOn) {
  WorkFolder work;
  CoreFrontend core;
  StartTitle(core, work.path, 120);
  const size_t size = core.serializeSize();
  std::vector<uint8_t> good(size);
  ASSERT_TRUE(core.serialize(good.data(), good.size()));
  Journal read;
  CorePlan plan;
  std::string reason;
  ASSERT_TRUE(ReadCoreState(good.data(), good.size(), read, plan, reason)) << reason;
  const std::string text(reinterpret_cast<const char*>(good.data()));

  // Sound journals that no run of this core in this folder gives.
  auto changed = [&read](auto change) {
    Journal journal = read;
    change(journal);
    return Written(journal);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"a key at another time than a turn's",
       changed([](Journal& j) { j.keys.push_back({10 * FramePeriod + 1, 0x1C, true}); })},
      {"keys that end the program before its moment", changed([](Journal& j) {
         j.keys = {{100 * FramePeriod, 0x01, true}, {104 * FramePeriod, 0x01, false}};
         j.last = {3000, 3000 * FramePeriod, j.last.digest};
       })},
      {"another picture at its moment", changed([](Journal& j) { j.last.digest ^= 1; })},
      {"its moment on another frame", changed([](Journal& j) { j.last.frame += 1; })},
      {"another build", changed([](Journal& j) { j.header.version = "build-0123456789abcdef"; })},
      {"another game folder", changed([](Journal& j) { j.header.folder += "-elsewhere"; })},
      {"other settings of the PC", changed([](Journal& j) { j.header.settings = "cpu=2"; })},
      {"a factor no Go.Bat gives", changed([](Journal& j) { j.header.command = "1.5 x"; })},
      {"another program", changed([](Journal& j) { j.header.program = "Zanbrel.Exe"; })},
      {"the speed utility with a command line", changed([](Journal& j) {
         j.header.program = "speedset";
         j.header.command = "1.00";
       })},
      {"a data file otherwise", changed([](Journal& j) { j.files.back().digest[0] ^= 1; })},
      {"no moment", Bytes(JournalHeaderText(read.header))},
      {"nothing", {}},
      {"zeros", std::vector<uint8_t>(size, 0)},
      {"another core's state", std::vector<uint8_t>{'#', '!', 'R', 'Z', 'I', 'P', 'v', 1, 0, 0, 0, 0}},
  };
  std::vector<uint8_t> flipped = good;
  flipped[text.size() / 2] ^= 0x10;
  cases.push_back({"a byte changed", flipped});
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
  cases.push_back({"its moment's line cut", std::vector<uint8_t>(good.begin(), good.begin() + text.size() - 5)});
  std::vector<uint8_t> trailing = good;
  trailing[size - 1] = 1;
  cases.push_back({"something after its end", trailing});
  cases.push_back({"larger than a state", std::vector<uint8_t>(size + 1, 0)});
  std::mt19937 random(7);
  std::vector<uint8_t> noise(4096);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  cases.push_back({"noise", noise});
  for (const Case& c : cases) ExpectRefused(core, c.bytes, c.what);

  // The game folder otherwise than when the state was saved: refused while it is so.
  const std::string folder = Front.saveFolder + "/zanbrel";
  struct FolderCase {
    const char* what;
    std::string entry;
    bool there;  // the file is there afterwards, with these bytes
    std::string bytes;
  };
  const std::vector<FolderCase> folderCases = {
      {"the high-score table changed", "Zanbrel.Hig", true, ReadWholeFile(folder + "/Zanbrel.Hig") + "x"},
      {"a level changed", "Zanb0002.Rel", true, ReadWholeFile(folder + "/Zanb0002.Rel") + "\n"},
      {"a level gone", "Zanb0003.Rel", false, ""},
      {"a level come", "Zanb0099.Rel", true, ReadWholeFile(folder + "/Zanb0001.Rel")},
  };
  for (const FolderCase& c : folderCases) {
    const std::string path = folder + "/" + c.entry;
    const bool was = fs::exists(path);
    const std::string before = was ? ReadWholeFile(path) : "";
    if (c.there) WriteFileBytes(path, c.bytes);
    else fs::remove(path);
    ExpectRefused(core, good, c.what);
    EXPECT_NE(Said().find(c.entry), std::string::npos) << c.what << ": the refusal names no file\n" << Said();
    if (was) WriteFileBytes(path, before);
    else fs::remove(path);
  }
  // A sound state still loads.
  EXPECT_TRUE(core.unserialize(good.data(), good.size())) << Said();
  EXPECT_EQ(Front.lastFrame, 120u);
  EXPECT_TRUE(CloseCore(core));
}

TEST(CoreLoadTest, UnloadsAndLoadsAgainWithoutKeepingState) {
  WorkFolder work;
  std::string digests[2];
  for (std::string& digest : digests) {
    CoreFrontend core;
    StartTitle(core, work.path, 300);
    digest = FilmDigest();
    EXPECT_TRUE(Front.noGameSupported);
    EXPECT_GT(Front.pictures, 0u);
    EXPECT_GT(Front.samples, 0u);
    EXPECT_TRUE(CloseCore(core)) << "the core stayed in the process after it was closed";
  }
  EXPECT_EQ(digests[0], digests[1]);
}
}  // namespace
