// Every file the two programs read, broken in the ways a disk or a player breaks it, under the
// built programs run headless: each run ends as the program's rules say, or with a run-time
// error that names the file; never with a crash, a sanitizer report or a hang, never with a
// file written outside the game's folder, and never with a high-score table lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Through every file the game reads: the start-up files, level 1 after Enter, the high-score
// file when Escape ends the first life; then Space and Escape end the game.
const char* const ThroughEveryFile =
    "idle\n"
    "press Enter\n"
    "wait 2500ms\n"
    "down Escape\n"
    "wait 300ms\n"
    "up Escape\n"
    "idle\n"
    "press Space\n"
    "idle\n"
    "press Escape\n";

// A game whose level 1 has nothing to clear, so that it enters the test table, which the name
// ZOE then replaces on disk.
const char* const EnterTheTable =
    "idle\n"
    "press Enter\n"
    "idle\n"
    "press Space\n"
    "wait 2500ms\n"
    "down Escape\n"
    "wait 300ms\n"
    "up Escape\n"
    "idle\n"
    "type ZOE\n"
    "press Enter\n"
    "idle\n"
    "press Space\n"
    "idle\n"
    "press Escape\n";

// Level 1 has nothing to clear: Space on its level-complete screen goes on to level 2.
const char* const ToLevelTwo =
    "idle\n"
    "press Enter\n"
    "idle\n"
    "press Space\n"
    "idle\n"
    "press Escape\n";

const std::vector<ScorePlace> TestTable = {
    {"ALICE", 100, 5}, {"BOB", 100, 4}, {"CAROL", 90, 3}, {"DAVE", 40, 2}, {"EVE", 10, 1},
    {"FRED", 20, 1},   {"GINA", 30, 1}, {"HANS", 40, 1},  {"IDA", 50, 1},  {"JO", 60, 1},
};

// How a run in a folder must end.
struct BadInput {
  std::string what;
  std::string program;  // "Zanbrel" or "speedset"
  std::function<void(const std::string& folder)> setUp;
  const char* script;
  int exitCode;
  std::string output;  // a line the program's output must hold
};

// ---- Ways to break a file -----------------------------------------------------------------

std::string At(const std::string& folder, const std::string& name) { return folder + "/" + name; }

auto Removed(std::string name) {
  return [name](const std::string& folder) { fs::remove(At(folder, name)); };
}
auto CutTo(std::string name, size_t size) {
  return [name, size](const std::string& folder) {
    WriteFileBytes(At(folder, name), ReadFileBytes(At(folder, name)).substr(0, size));
  };
}
auto Replaced(std::string name, std::string bytes) {
  return [name, bytes](const std::string& folder) { WriteFileBytes(At(folder, name), bytes); };
}
auto Patched(std::string name, size_t offset, std::string bytes) {
  return [name, offset, bytes](const std::string& folder) {
    std::string content = ReadFileBytes(At(folder, name));
    content.replace(offset, bytes.size(), bytes);
    WriteFileBytes(At(folder, name), content);
  };
}
auto Grown(std::string name, size_t extra) {
  return [name, extra](const std::string& folder) {
    std::string content = ReadFileBytes(At(folder, name));
    for (size_t i = 0; i < extra; ++i) content += static_cast<char>(i * 37 + 11);
    WriteFileBytes(At(folder, name), content);
  };
}
auto Directory(std::string name) {
  return [name](const std::string& folder) {
    fs::remove(At(folder, name));
    fs::create_directory(At(folder, name));
  };
}
auto Fifo(std::string name) {
  return [name](const std::string& folder) {
    fs::remove(At(folder, name));
    ASSERT_EQ(mkfifo(At(folder, name).c_str(), 0644), 0);
  };
}
auto LinkTo(std::string name, std::string target) {
  return [name, target](const std::string& folder) {
    fs::remove(At(folder, name));
    fs::create_symlink(target, At(folder, name));
  };
}
auto SparseOf(std::string name, uint64_t size) {
  return [name, size](const std::string& folder) { fs::resize_file(At(folder, name), size); };
}
std::string Garbage(size_t size) {
  std::string bytes;
  uint32_t seed = 12345;
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 134775813 + 1;
    bytes += static_cast<char>(seed >> 24);
  }
  return bytes;
}
std::string Le32(uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// The installed game with level 1 emptied of marked cells and the test table.
void GameThatEntersTheTable(const std::string& folder) {
  WriteLevel(folder, 1, 1);
  WriteFileBytes(At(folder, "Zanbrel.Hig"), ScoreFileBytes(TestTable));
}
auto AlsoEntering(std::function<void(const std::string&)> more) {
  return [more](const std::string& folder) {
    GameThatEntersTheTable(folder);
    more(folder);
  };
}

std::string RunError(int code, const std::string& reason, const std::string& file) {
  return "Runtime error " + std::to_string(code) + ": " + reason + ", file " + file;
}
const std::string NotFound = "file not found";
const std::string PastEnd = "read past the end of the file";
const std::string Denied = "file access denied";
const std::string Credits = "(c) 1994 Morvanth Software";
const std::string DriverFatal = "The Following Error Has Occurred: ";

BadInput Game(std::string what, std::function<void(const std::string&)> setUp, int exitCode,
              std::string output, const char* script = ThroughEveryFile) {
  return {std::move(what), "Zanbrel", std::move(setUp), script, exitCode, std::move(output)};
}

std::vector<BadInput> BadInputs() {
  const std::string squ = "ZanbRel.SQU", sgp = "ZanbRel.SGP", level = "Zanb0001.Rel",
                    hig = "Zanbrel.Hig", driver = "CT-VOICE.DRV";
  return {
      Game("the installed game", [](const std::string&) {}, 0, Credits),
      // The title picture: header fields at 0 (length), 4 (identification), 17, 18 (flags),
      // 19 and 21 (sizes), then its palette and its packed pixels.
      Game("picture missing", Removed(squ), 2, RunError(2, NotFound, squ)),
      Game("picture empty", CutTo(squ, 0), 100, RunError(100, PastEnd, squ)),
      Game("picture cut in the length", CutTo(squ, 2), 100, RunError(100, PastEnd, squ)),
      Game("picture cut in the identification", CutTo(squ, 6), 100, RunError(100, PastEnd, squ)),
      Game("picture cut at the flags", CutTo(squ, 18), 100, RunError(100, PastEnd, squ)),
      Game("picture cut in the sizes", CutTo(squ, 21), 100, RunError(100, PastEnd, squ)),
      Game("picture cut in the palette", CutTo(squ, 23 + 400), 100, RunError(100, PastEnd, squ)),
      Game("picture cut in its packed pixels", CutTo(squ, 23 + 768 + 100), 0, Credits),
      Game("picture with 1 MiB more data", Grown(squ, 1 << 20), 0, Credits),
      Game("picture of garbage", Replaced(squ, Garbage(4000)), 1, "Not a SQU file"),
      Game("picture identified as SQUI", Patched(squ, 4, "\x04SQUI"), 1, "Not a SQU file"),
      Game("picture identified as squ", Patched(squ, 4, "\x03squ"), 1, "Not a SQU file"),
      Game("picture of 65535 x 65535", Patched(squ, 19, "\xFF\xFF\xFF\xFF"), 1,
           "Sprite Error:Out of Bounds"),
      Game("picture of 0 x 200", Patched(squ, 19, std::string("\0\0", 2)), 1,
           "Sprite Error:Out of Bounds"),
      Game("picture unpacked, too short for its size", Patched(squ, 17, "-"), 100,
           RunError(100, PastEnd, squ)),
      Game("picture a directory", Directory(squ), 5, RunError(5, Denied, squ)),
      // The sprite group: the first record's fields, a later record, lengths that point
      // outside the file or backwards, fewer than the 19 pictures.
      Game("sprite group missing", Removed(sgp), 2, RunError(2, NotFound, sgp)),
      Game("sprite group empty", CutTo(sgp, 0), 100, RunError(100, PastEnd, sgp)),
      Game("sprite group cut in the first length", CutTo(sgp, 3), 100, RunError(100, PastEnd, sgp)),
      Game("sprite group cut in the first header", CutTo(sgp, 12), 100, RunError(100, PastEnd, sgp)),
      Game("sprite group cut in a later picture", CutTo(sgp, 1000), 100, RunError(100, PastEnd, sgp)),
      Game("sprite group of garbage", Replaced(sgp, Garbage(2000)), 1, "Not a SGP/SQU file"),
      Game("sprite group length beyond the file", Patched(sgp, 0, Le32(0xFFFFFFF0)), 100,
           RunError(100, PastEnd, sgp)),
      Game("sprite group length 0", Patched(sgp, 0, Le32(0)), 1, "Not a SGP/SQU file"),
      Game("sprite group length into the next record", Patched(sgp, 0, Le32(30)), 1,
           "Not a SGP/SQU file"),
      Game("sprite group identified as SGP", Patched(sgp, 4, "\x03SGP"), 1, "Not a SGP/SQU file"),
      Game("sprite group with 1 MiB more data", Grown(sgp, 1 << 20), 0, Credits),
      Game("sprite group a directory", Directory(sgp), 5, RunError(5, Denied, sgp)),
      // Level 1, read when the game starts.
      Game("level missing", Removed(level), 2, RunError(2, NotFound, level)),
      Game("level empty", CutTo(level, 0), 100, RunError(100, PastEnd, level)),
      Game("level cut after column 1", CutTo(level, 17), 100, RunError(100, PastEnd, level)),
      Game("level of 509 bytes", CutTo(level, 509), 100, RunError(100, PastEnd, level)),
      Game("level of garbage cells", Replaced(level, Garbage(510)), 0, Credits),
      Game("level with 1 MiB more", Grown(level, 1 << 20), 0, Credits),
      Game("level a directory", Directory(level), 5, RunError(5, Denied, level)),
      // The high-score file, read when the first life ends.
      Game("high scores missing", Removed(hig), 2, RunError(2, NotFound, hig)),
      Game("high scores empty", CutTo(hig, 0), 100, RunError(100, PastEnd, hig)),
      Game("high scores cut in a name", CutTo(hig, 5), 100, RunError(100, PastEnd, hig)),
      Game("high scores cut in a time", CutTo(hig, 14), 100, RunError(100, PastEnd, hig)),
      Game("high scores cut in a count", CutTo(hig, 18), 100, RunError(100, PastEnd, hig)),
      Game("high scores of 189 bytes", CutTo(hig, 189), 100, RunError(100, PastEnd, hig)),
      Game("high scores of garbage", Replaced(hig, Garbage(190)), 0, Credits),
      Game("high scores with names of 255", Replaced(hig, std::string(190, '\xFF')), 0, Credits),
      Game("high scores all zero", Replaced(hig, std::string(190, '\0')), 0, Credits),
      Game("high scores with 1 MiB more", Grown(hig, 1 << 20), 0, Credits),
      Game("high scores a directory", Directory(hig), 5, RunError(5, Denied, hig)),
      // The voice driver, read at start-up.
      Game("driver missing", Removed(driver), 1, DriverFatal + "Cannot Open " + driver),
      Game("driver a directory", Directory(driver), 1, DriverFatal + "Cannot Open " + driver),
      Game("driver empty: no card", CutTo(driver, 0), 0, Credits),
      Game("driver of garbage: no card", Replaced(driver, Garbage(3804)), 0, Credits),
      Game("driver of another version: no card", Patched(driver, 17, std::string("\0\x02", 2)), 0,
           Credits),
      Game("driver larger than its block", Replaced(driver, Garbage(3805)), 1,
           DriverFatal + driver + " Is Too Large"),
      // Files that are no regular files: refused at once as files that cannot be opened.
      Game("picture a FIFO", Fifo(squ), 5, RunError(5, Denied, squ)),
      Game("sprite group a link to /dev/zero", LinkTo(sgp, "/dev/zero"), 5, RunError(5, Denied, sgp)),
      Game("level a FIFO", Fifo(level), 5, RunError(5, Denied, level)),
      Game("high scores a FIFO", Fifo(hig), 5, RunError(5, Denied, hig)),
      Game("high scores a link to /dev/null", LinkTo(hig, "/dev/null"), 5, RunError(5, Denied, hig)),
      Game("driver a FIFO", Fifo(driver), 1, DriverFatal + "Cannot Open " + driver),
      // A level file the folder lists counts, readable or not: the game stops when it comes.
      Game("level 2 a FIFO", AlsoEntering(Fifo("Zanb0002.Rel")), 5, RunError(5, Denied, "Zanb0002.Rel"),
           ToLevelTwo),
      // Sizes beyond 32 bits do not wrap round.
      Game("driver of 4 GiB and 103 bytes", SparseOf(driver, (uint64_t{1} << 32) + 103), 1,
           DriverFatal + driver + " Is Too Large"),
      // The files the programs replace.
      Game("high scores replaced", GameThatEntersTheTable, 0, Credits, EnterTheTable),
      Game("high scores with a stale work file", AlsoEntering(Replaced("Zanbrel.$$$", "stale")), 0,
           Credits, EnterTheTable),
      Game("high scores with a folder named as the work file", AlsoEntering(Directory("Zanbrel.$$$")), 0,
           Credits, EnterTheTable),
      {"Go.Bat with a folder named as the work file", "speedset", Directory("Go.$$$"),
       "idle\npress Enter\n", 0, ""},
  };
}

// The names in a folder, sub-folders marked with a slash.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  return names;
}

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.what; }

class HardeningFilesTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(HardeningFilesTest, EndsAsItMust) {
  const BadInput& input = GetParam();
  // The game's folder inside a folder of its own, so that a write beside it would show.
  const TempFolder temp;
  const std::string& outside = temp.path;
  const std::string folder = outside + "/game";
  fs::create_directory(folder);
  if (input.program == "Zanbrel") CopyGameFolder(folder);
  else WriteFileBytes(At(folder, "Go.Bat"), "@Echo Off\r\nZanbrel.Exe 1.00\r\n");
  input.setUp(folder);
  const std::string tableBefore = ReadFileBytes(At(folder, "Zanbrel.Hig"));
  const std::string batchBefore = ReadFileBytes(At(folder, "Go.Bat"));
  std::set<std::string> namesBefore = Names(folder);

  const ProgramRun run = RunHeadless(input.program, folder, input.script, {},
                                     {{"PC_CLOCK", "14:03:22.51"}, {"PC_TIMEOUT", "600"}});

  EXPECT_EQ(run.exitCode, input.exitCode) << run.output;
  EXPECT_NE(run.output.find(input.output), std::string::npos) << run.output;
  for (const char* report : {"Sanitizer", "runtime error:", "machine fault"})
    EXPECT_EQ(run.output.find(report), std::string::npos) << run.output;
  EXPECT_EQ(Names(outside), std::set<std::string>{"game/"});
  // Nothing new in the folder (the table's lock is the folder's, no file); a stale work file
  // is taken away.
  std::set<std::string> namesAfter = Names(folder);
  namesBefore.erase("Zanbrel.$$$");
  if (!fs::is_directory(At(folder, "Zanbrel.$$$"))) {
    EXPECT_FALSE(fs::exists(At(folder, "Zanbrel.$$$")));
  }
  namesAfter.erase("Zanbrel.$$$/");
  namesBefore.erase("Zanbrel.$$$/");
  EXPECT_EQ(namesAfter, namesBefore);

  // The high-score table: as it was, or, after a game that entered it, the new one whole.
  const std::string tableAfter = ReadFileBytes(At(folder, "Zanbrel.Hig"));
  if (input.script == EnterTheTable && input.exitCode == 0) {
    std::vector<ScorePlace> expected = TestTable;
    expected.insert(expected.begin() + 4, ScorePlace{"ZOE", 0, 1});
    expected.pop_back();
    EXPECT_EQ(ScoreFilePlaces(tableAfter), expected);
  } else if (!fs::is_directory(At(folder, "Zanbrel.Hig"))) {
    EXPECT_EQ(tableAfter, tableBefore);
  }
  if (input.program == "speedset" && input.exitCode != 0) {
    EXPECT_EQ(ReadFileBytes(At(folder, "Go.Bat")), batchBefore);
  } else if (input.program == "speedset") {
    EXPECT_NE(BatchFileFactor(ReadFileBytes(At(folder, "Go.Bat"))), "");
  }
}

std::string CaseName(const ::testing::TestParamInfo<BadInput>& info) {
  std::string name;
  for (char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, HardeningFilesTest, ::testing::ValuesIn(BadInputs()), CaseName);

// ---- Things planted where the programs write ------------------------------------------------

// Something put in place of a work file or of a file the programs replace, by another user of
// the folder or by a careless one, pointing at the folder around the game's folder.
enum class Plant { LinkOutside, HardLinkOutside, DanglingLink, Fifo, LinkToDevNull };

struct PlantedCase {
  std::string what;
  std::string where;  // Zanbrel.$$$, Go.$$$ or the table itself
  Plant plant;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.what; }

std::vector<PlantedCase> PlantedCases() {
  const std::pair<const char*, Plant> plants[] = {
      {"a link to a file outside", Plant::LinkOutside},
      {"a hard link to a file outside", Plant::HardLinkOutside},
      {"a dangling link to outside", Plant::DanglingLink},
      {"a FIFO", Plant::Fifo},
      {"a link to /dev/null", Plant::LinkToDevNull},
  };
  std::vector<PlantedCase> cases;
  // (Captures are outputs the user names, written to as streams: hardening_outputs_test.cpp.)
  for (const char* where : {"Zanbrel.$$$", "Go.$$$"})
    for (const auto& [what, plant] : plants) cases.push_back({std::string(where) + " " + what, where, plant});
  // The table itself may be read through a link; it is replaced, never written through.
  cases.push_back({"Zanbrel.Hig a link to a table outside", "Zanbrel.Hig", Plant::LinkOutside});
  cases.push_back({"Zanbrel.Hig a hard link to a table outside", "Zanbrel.Hig", Plant::HardLinkOutside});
  return cases;
}

void PlantIn(const std::string& folder, const PlantedCase& planted) {
  const std::string path = At(folder, planted.where);
  fs::remove(path);
  switch (planted.plant) {
    case Plant::LinkOutside: fs::create_symlink("../outside.txt", path); break;
    case Plant::HardLinkOutside: fs::create_hard_link(folder + "/../outside.txt", path); break;
    case Plant::DanglingLink: fs::create_symlink("../created.txt", path); break;
    case Plant::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Plant::LinkToDevNull: fs::create_symlink("/dev/null", path); break;
  }
}

class PlantedFilesTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFilesTest, NothingOutsideChangesAndTheWriteIsWhole) {
  const PlantedCase& planted = GetParam();
  const TempFolder temp;
  const std::string& outside = temp.path;
  const std::string folder = outside + "/game";
  fs::create_directory(folder);
  const std::string outsideText = planted.where == "Zanbrel.Hig" ? ScoreFileBytes(TestTable) : "outside\n";
  WriteFileBytes(outside + "/outside.txt", outsideText);
  const bool batch = planted.where == "Go.$$$";
  std::string program = "Zanbrel", script = EnterTheTable;
  if (batch) {
    program = "speedset";
    script = "idle\npress Enter\n";
  } else {
    CopyGameFolder(folder);
    GameThatEntersTheTable(folder);
  }
  PlantIn(folder, planted);

  const ProgramRun run = RunHeadless(program, folder, script, {}, {{"PC_CLOCK", "14:03:22.51"}, {"PC_TIMEOUT", "600"}});

  // Outside: the file as it was, nothing made, the device still a device.
  EXPECT_EQ(Names(outside), (std::set<std::string>{"game/", "outside.txt"}));
  EXPECT_EQ(ReadFileBytes(outside + "/outside.txt"), outsideText);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  struct stat info{};
  EXPECT_EQ(run.exitCode, 0) << run.output;
  if (planted.where == "Zanbrel.Hig") {
    // The planted entry is replaced by a regular file of its own.
    ASSERT_EQ(lstat(At(folder, planted.where).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_nlink, 1u);
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(At(folder, planted.where))));  // taken away
  }
  if (batch) {
    EXPECT_NE(BatchFileFactor(ReadFileBytes(At(folder, "Go.Bat"))), "");
  } else {
    std::vector<ScorePlace> expected = TestTable;
    expected.insert(expected.begin() + 4, ScorePlace{"ZOE", 0, 1});
    expected.pop_back();
    const std::string table = ReadFileBytes(At(folder, "Zanbrel.Hig"));
    EXPECT_EQ(table.size(), 190u);
    EXPECT_EQ(ScoreFilePlaces(table), expected);
  }
  EXPECT_EQ(WorkFilesIn(folder), std::set<std::string>{}) << "no work file left";
}

std::string PlantedName(const ::testing::TestParamInfo<PlantedCase>& info) { return TestNameOf(info.param.what); }

INSTANTIATE_TEST_SUITE_P(EveryPlace, PlantedFilesTest, ::testing::ValuesIn(PlantedCases()), PlantedName);

}  // namespace
