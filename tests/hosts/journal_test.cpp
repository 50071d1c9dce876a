// The journal of a game and the resume from it: records read back and their damage told apart
// from a torn tail; a game killed during level 3 of the whole-game demo resumes on the demo's
// own picture and plays the rest of the demo to its own film and table; a power cut loses at
// most the last second; each refusal says one line, sets the journal aside and starts anew;
// two games in one folder keep a journal each.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <thread>

#include "hosts/common/journal.h"
#include "hosts/common/key_names.h"
#include "hosts/common/script.h"
#include "tests/support/test_support.h"

namespace {
namespace fs = std::filesystem;

const std::string GameDemo = std::string(ZANBREL_SOURCE_DIR) + "/tests/demos/game.script";

// ---- Records ----------------------------------------------------------------------------

JournalHeader SomeHeader() {
  JournalHeader header;
  header.version = "v1";
  header.program = "Zanbrel";
  header.folder = "/games/zanbrel";
  header.settings = "cpu=1";
  header.clockHundredths = 3600000;
  header.command = "1.02";
  return header;
}

std::string SomeJournal() {
  return JournalHeaderText(SomeHeader()) + JournalFileText({"Zanb0001.Rel", std::string(64, 'a')}) +
         JournalKeyText({1000, 0x1C, true}) + JournalKeyText({2000, 0x1C, false}) +
         JournalMomentText({70, 4000, 0x1234}) + JournalKeyText({5000, KeyExtended | 0x4D, true}) +
         JournalMomentText({140, 9000, 0x5678});
}

TEST(JournalRecords, ReadBackWhatWasWritten) {
  Journal journal;
  std::string why;
  ASSERT_TRUE(ParseJournal(SomeJournal(), journal, why)) << why;
  EXPECT_EQ(journal.header.program, "Zanbrel");
  EXPECT_EQ(journal.header.clockHundredths, 3600000u);
  EXPECT_EQ(journal.header.command, "1.02");
  ASSERT_TRUE(journal.hasMoment);
  EXPECT_EQ(journal.last.frame, 140u);
  EXPECT_EQ(journal.last.digest, 0x5678u);
  ASSERT_EQ(journal.keys.size(), 3u);
  EXPECT_EQ(journal.keys[2].key, KeyExtended | 0x4D);
  ASSERT_EQ(journal.files.size(), 1u);
  EXPECT_EQ(journal.keptLength, SomeJournal().size());
  // The replay gives the keys at their times and waits until the last moment.
  EXPECT_EQ(JournalReplayScript(journal),
            "wait 1000ns\ndown Enter\nwait 1000ns\nup Enter\nwait 3000ns\ndown Right\nwait 4000ns\n");
}

// An entry the run wrote is kept as it was, every byte, or as absent; the journal's last moment
// tells which of them came before it.
TEST(JournalRecords, AnEntryWrittenIsKeptAsItWasBefore) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string text = JournalHeaderText(SomeHeader()) + JournalWrittenText({"Zanbrel.Hig", true, bytes}) +
                           JournalMomentText({70, 4000, 1}) + JournalWrittenText({"Other.Dat", false, ""});
  Journal journal;
  std::string why;
  ASSERT_TRUE(ParseJournal(text, journal, why)) << why;
  ASSERT_EQ(journal.written.size(), 2u);
  EXPECT_EQ(journal.writtenKept, 1u);
  EXPECT_TRUE(journal.written[0].present && journal.written[0].bytes == bytes);
  EXPECT_EQ(journal.written[1].name, "Other.Dat");
  EXPECT_FALSE(journal.written[1].present);
}

// A tail torn anywhere is cut back to the last moment before it; the keys after that moment
// are not kept.
TEST(JournalRecords, ATornTailIsCutAtTheLastMoment) {
  const std::string whole = SomeJournal();
  const size_t secondMoment = whole.rfind("moment ");
  for (size_t cut = secondMoment; cut < whole.size() - 1; cut += 7) {
    Journal journal;
    std::string why;
    const std::string torn = whole.substr(0, cut) + (cut % 2 ? "\x01garbage" : "");
    ASSERT_TRUE(ParseJournal(torn, journal, why)) << "cut at " << cut << ": " << why;
    EXPECT_EQ(journal.last.frame, 70u);
    EXPECT_EQ(journal.keys.size(), 2u);
    EXPECT_EQ(journal.keptLength, whole.find("key 5000"));
  }
}

TEST(JournalRecords, DamageAndCraftedJournalsAreRefused) {
  const std::string whole = SomeJournal();
  std::string flipped = whole;
  flipped[whole.find("key 1000") + 4] = '7';  // a changed record with good records after it
  const std::string header = JournalHeaderText(SomeHeader());
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"damage before the end", flipped},
      {"a record of no known kind", header + JournalLine("shell rm -rf /") + JournalMomentText({1, 1, 1})},
      {"a key no keyboard sends", header + JournalLine("key 10 FFFF d") + JournalMomentText({1, 10, 1})},
      {"a moment past the longest journal", header + JournalMomentText({1, LongestJournal + 1, 1})},
      {"a key past the longest journal", header + JournalKeyText({LongestJournal + 1, 0x1C, true})},
      {"moments out of order", header + JournalMomentText({9, 900, 1}) + JournalMomentText({8, 800, 1})},
      {"a file name leading out of the folder", header + JournalLine("file ../x.Rel " + std::string(64, 'a'))},
      {"no header", JournalLine("zanbrel-journal 1") + JournalMomentText({1, 1, 1})},
      {"another kind of file", "#!/bin/sh\n"},
      {"larger than a journal", header + std::string(LargestJournal, '\n')},
      {"an entry's bytes torn in half a byte", header + JournalLine("before Zanbrel.Hig 4a6")},
      {"an entry's bytes not hex", header + JournalLine("before Zanbrel.Hig 4g")},
      {"an entry kept twice", header + JournalWrittenText({"Zanbrel.Hig", false, ""}) +
                                  JournalWrittenText({"zanbrel.hig", true, "x"}) + JournalWrittenText({"Zanbrel.Hig", true, "x"})},
      {"an entry larger than is kept", header + JournalWrittenText({"Zanbrel.Hig", true, std::string(LargestWrittenEntry + 1, 'x')})},
      {"an entry out of the folder", header + JournalWrittenText({"../Zanbrel", true, "x"})},
  };
  for (const auto& crafted : cases) {
    Journal journal;
    std::string why;
    EXPECT_FALSE(ParseJournal(crafted.text, journal, why)) << crafted.what;
    EXPECT_FALSE(why.empty()) << crafted.what;
  }
}

// ---- Games ------------------------------------------------------------------------------

// A game folder and a state folder of the test's own.
struct GamePlace {
  TempFolder game, state;
  GamePlace() { CopyGameFolder(game.path); }
  std::map<std::string, std::string> Environment(std::map<std::string, std::string> more = {}) const {
    more["PC_JOURNAL"] = more.count("PC_JOURNAL") ? more["PC_JOURNAL"] : "on";
    more["XDG_STATE_HOME"] = state.path;
    return more;
  }
  std::vector<std::string> Journals(const std::string& ending = ".journal") const {
    std::vector<std::string> found;
    const fs::path store = fs::path(state.path) / "zanbrel";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(store, error)) {
      const std::string name = entry.path().string();
      if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        found.push_back(name);
    }
    return found;
  }
};

Journal ReadJournal(const std::string& path) {
  Journal journal;
  std::string why;
  EXPECT_TRUE(ParseJournal(ReadFileBytes(path), journal, why)) << path << ": " << why;
  return journal;
}

// The demo's key events at their times, and its other commands where they come.
struct DemoStep {
  VirtualTime when = 0;
  ScriptCommand command;
};
std::vector<DemoStep> DemoSteps(const std::string& script) {
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(ParseScript(script, commands, error)) << error;
  std::vector<DemoStep> steps;
  VirtualTime at = 0;
  for (const ScriptCommand& command : commands) {
    if (command.verb == ScriptVerb::Wait) at += command.length;
    else if (command.verb != ScriptVerb::Clock) steps.push_back({at, command});
    EXPECT_TRUE(command.verb != ScriptVerb::Press && command.verb != ScriptVerb::Type) << "line " << command.line;
  }
  return steps;
}

bool IsKey(const DemoStep& step) { return step.command.verb == ScriptVerb::Down || step.command.verb == ScriptVerb::Up; }

std::string StepText(const DemoStep& step) {
  const ScriptCommand& command = step.command;
  switch (command.verb) {
    case ScriptVerb::Down: return std::string("down ") + NameOfKey(command.key) + "\n";
    case ScriptVerb::Up: return std::string("up ") + NameOfKey(command.key) + "\n";
    case ScriptVerb::Idle: return "idle\n";
    case ScriptVerb::Snap: return "snap " + command.text + "\n";
    default: ADD_FAILURE() << "the demo's line " << command.line << " is not replayed here";
  }
  return "";
}

std::string WaitText(VirtualTime& at, VirtualTime until) {
  if (until <= at) return "";
  const std::string text = "wait " + std::to_string(until - at) + "ns\n";
  at = until;
  return text;
}

// The rest of the demo after its first `keysDone` key events, from `from` on: first a snap of
// the picture handed over, then Space, which ends the pause.
std::string RestOfDemo(const std::vector<DemoStep>& steps, size_t keysDone, VirtualTime from) {
  std::string script = "snap resumed\ndown Space\nup Space\n";
  VirtualTime at = from;
  size_t keys = 0;
  for (const DemoStep& step : steps) {
    if (IsKey(step) ? keys++ < keysDone : keys < keysDone || step.when <= from) continue;
    script += WaitText(at, step.when) + StepText(step);
  }
  return script;
}

// The picture of the whole demo (or of the script `demo`), never stopped, at `moment` (as a
// snap takes it then).
std::string DemoPictureAt(VirtualTime moment, const std::string& demo = ReadFileBytes(GameDemo)) {
  std::string script = "clock 10:00:00.00\n";
  VirtualTime at = 0;
  bool taken = false;
  for (const DemoStep& step : DemoSteps(demo)) {
    if (!taken && step.when > moment) {
      script += WaitText(at, moment) + "snap moment\n";
      taken = true;
    }
    script += WaitText(at, step.when) + StepText(step);
  }
  TempFolder whole;
  CopyGameFolder(whole.path);
  RunHeadless("Zanbrel", whole.path, script);
  return ReadFileBytes(whole.path + "/moment.png");
}

// The demo started with its sound going to a FIFO that the test reads only as far as
// `seconds` of virtual time: the game then waits on its sound, held there until it is killed,
// with a moment at least that late in its journal.
struct HeldDemo {
  StartedProgram started;
  int sound = -1;
  std::string fifo, journal;
};
HeldDemo HoldDemoAt(const GamePlace& place, double seconds, const std::string& fifoName = "sound.fifo",
                    const std::string& demo = ReadFileBytes(GameDemo)) {
  HeldDemo held;
  held.fifo = place.game.path + "/" + fifoName;
  EXPECT_EQ(mkfifo(held.fifo.c_str(), 0600), 0);
  std::vector<std::string> before = place.Journals();
  held.started = StartHeadless("Zanbrel", place.game.path, demo, {},
                               place.Environment({{"PC_AUDIO", held.fifo}}));
  held.sound = open(held.fifo.c_str(), O_RDONLY);
  EXPECT_GE(held.sound, 0);
  const size_t wanted = 44 + static_cast<size_t>(seconds * 44100) * 2;
  size_t got = 0;
  char buffer[4096];
  while (got < wanted) {
    const ssize_t read = ::read(held.sound, buffer, std::min(sizeof buffer, wanted - got));
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  EXPECT_EQ(got, wanted) << "the demo's sound ended early";
  for (int tries = 0; tries < 2000 && held.journal.empty(); ++tries) {
    for (const std::string& path : place.Journals()) {
      Journal kept;
      std::string why;
      if (std::find(before.begin(), before.end(), path) == before.end() &&
          ParseJournal(ReadFileBytes(path), kept, why) && kept.hasMoment &&
          kept.last.time >= static_cast<VirtualTime>(seconds * 1e9))
        held.journal = path;
    }
    if (held.journal.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(held.journal.empty()) << "no moment at " << seconds << " s";
  return held;
}

void KillHeld(HeldDemo& held) {
  kill(held.started.pid, SIGKILL);
  const ProgramRun run = FinishHeadless(held.started);
  EXPECT_EQ(run.exitCode, 128 + SIGKILL) << run.output;
  close(held.sound);
  std::remove(held.fifo.c_str());
}

std::string KillDemoAt(const GamePlace& place, double seconds) {
  HeldDemo held = HoldDemoAt(place, seconds);
  KillHeld(held);
  return held.journal;
}

// A film's frames that changed what is shown: frame number to its line.
std::map<uint64_t, std::string> FilmFrames(const std::string& film) {
  std::map<uint64_t, std::string> frames;
  size_t start = 0;
  while (start < film.size()) {
    const size_t end = film.find('\n', start);
    const std::string line = film.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
      frames[std::stoull(line)] = line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return frames;
}

// Every frame of a resumed run's film as the run's never stopped: only the frame being drawn
// while the Pause key's bytes went through the game's keyboard handler (a few microseconds of
// the PC's time) may tear elsewhere.
void ExpectTheSameFilm(const std::string& resumedFilm, const std::string& wholeFilm, VirtualTime handedOverAt) {
  const std::map<uint64_t, std::string> resumedFrames = FilmFrames(ReadFileBytes(resumedFilm));
  const std::map<uint64_t, std::string> wholeFrames = FilmFrames(ReadFileBytes(wholeFilm));
  ASSERT_GT(wholeFrames.size(), 4000u);
  const uint64_t handedOver = handedOverAt / FramePeriod;
  size_t differing = 0;
  for (const auto& [number, line] : wholeFrames) {
    const auto same = resumedFrames.find(number);
    if (same != resumedFrames.end() && same->second == line) continue;
    ++differing;
    EXPECT_EQ(number, handedOver + 1) << "the film differs at " << line;
  }
  EXPECT_LE(differing, 1u);
  EXPECT_EQ(resumedFrames.size(), wholeFrames.size());
}

// Level 3 of the whole-game demo is played from about 33 s to 53 s of its run.
constexpr double DuringLevelThree = 40;

TEST(JournalResume, AGameKilledDuringLevelThreeGoesOnAsTheDemo) {
  GamePlace place;
  const std::string journalPath = KillDemoAt(place, DuringLevelThree);
  ASSERT_FALSE(journalPath.empty());
  const Journal journal = ReadJournal(journalPath);
  ASSERT_TRUE(journal.hasMoment);
  EXPECT_GE(journal.last.time, static_cast<VirtualTime>(DuringLevelThree * 1e9));
  EXPECT_LT(journal.last.time, static_cast<VirtualTime>(53e9));

  // The journal's keys are the demo's, at the demo's times, up to its last moment.
  const std::vector<DemoStep> steps = DemoSteps(ReadFileBytes(GameDemo));
  size_t index = 0;
  for (const DemoStep& step : steps) {
    if (!IsKey(step) || index == journal.keys.size()) continue;
    EXPECT_EQ(journal.keys[index].when, step.when) << "key " << index;
    EXPECT_EQ(journal.keys[index].key, step.command.key) << "key " << index;
    EXPECT_EQ(journal.keys[index].down, step.command.verb == ScriptVerb::Down) << "key " << index;
    ++index;
  }
  ASSERT_EQ(index, journal.keys.size());

  // The next start resumes it, paused on the picture of its last moment, and plays the rest.
  const ProgramRun resumed =
      RunHeadless("Zanbrel", place.game.path, RestOfDemo(steps, journal.keys.size(), journal.last.time), {},
                  place.Environment({{"PC_FILM", place.game.path + "/resumed.film"}}));
  EXPECT_NE(resumed.output.find("the game left unfinished goes on where it stopped"), std::string::npos)
      << resumed.output;

  // The demo played whole, never stopped.
  TempFolder whole;
  CopyGameFolder(whole.path);
  const ProgramRun played =
      RunHeadless("Zanbrel", whole.path, ReadFileBytes(GameDemo), {}, {{"PC_FILM", whole.path + "/whole.film"}});
  EXPECT_EQ(resumed.exitCode, played.exitCode) << resumed.output;
  const std::string expected = DemoPictureAt(journal.last.time);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(ReadFileBytes(place.game.path + "/resumed.png") == expected) << "the picture handed over";
  // Every frame as the demo's, before the game was handed over and after.
  ExpectTheSameFilm(place.game.path + "/resumed.film", whole.path + "/whole.film", journal.last.time);
  EXPECT_TRUE(ReadFileBytes(place.game.path + "/game.png") == ReadFileBytes(whole.path + "/game.png"))
      << "the demo's last screen";
  EXPECT_TRUE(ReadFileBytes(place.game.path + "/Zanbrel.Hig") == ReadFileBytes(whole.path + "/Zanbrel.Hig"))
      << "the table";
}

// Two games of one run: the whole-game demo, then its game ended by Escape held (through the
// death sequences), its result entered into the table without a name, the table left, a
// second game started and played.
std::string TwoGames() {
  std::string script;
  const std::string demo = ReadFileBytes(GameDemo);
  size_t start = 0;
  while (start < demo.size()) {  // the demo's keys and waits, without its last idle and snap
    const size_t end = demo.find('\n', start);
    const std::string line = demo.substr(start, end - start + 1);
    if (line.rfind("idle", 0) != 0 && line.rfind("snap", 0) != 0) script += line;
    start = end + 1;
  }
  return script +
         "wait 1s\ndown Escape\nwait 5s\nup Escape\nwait 3s\ndown Enter\nwait 100ms\nup Enter\nwait 3s\n"
         "down Escape\nwait 100ms\nup Escape\nwait 3s\ndown Enter\nwait 100ms\nup Enter\nwait 3s\n"
         "down Right\nwait 1s\nup Right\nwait 3s\ndown Left\nwait 1s\nup Left\nwait 3s\nsnap second\n";
}

// The second game is played from about 15 s after the demo's last key.
double DuringTheSecondGame(const std::string& script) {
  return std::floor(static_cast<double>(DemoSteps(script).back().when) / 1e9 - 4);
}

// The first game's result entered the table; the second game, killed, resumes as the run went
// on, and its run ends with the table the run never stopped has: the first result in it once.
// The table changed on disk after the kill (another game's result) refuses the journal.
TEST(JournalResume, ASecondGameOfARunIsKeptPastTheFirstOnesTable) {
  const std::string script = TwoGames();
  const std::vector<DemoStep> steps = DemoSteps(script);
  TempFolder whole;
  CopyGameFolder(whole.path);
  const std::string tableBefore = ReadFileBytes(whole.path + "/Zanbrel.Hig");
  const ProgramRun played = RunHeadless("Zanbrel", whole.path, script, {}, {{"PC_FILM", whole.path + "/whole.film"}});
  const std::string tableAfter = ReadFileBytes(whole.path + "/Zanbrel.Hig");
  ASSERT_NE(tableAfter, tableBefore) << "the first game's result enters the table";
  for (const bool tableChanged : {false, true}) {
    SCOPED_TRACE(tableChanged ? "the table changed after the kill" : "the table as the run left it");
    GamePlace place;
    HeldDemo held = HoldDemoAt(place, DuringTheSecondGame(script), "sound.fifo", script);
    KillHeld(held);
    ASSERT_FALSE(held.journal.empty());
    const Journal journal = ReadJournal(held.journal);
    // The journal went on past the table's write, the table as it was before kept in it.
    EXPECT_GT(journal.last.time, steps.back().when - static_cast<VirtualTime>(8e9));
    ASSERT_EQ(journal.written.size(), 1u);
    EXPECT_EQ(journal.written[0].name, "Zanbrel.Hig");
    EXPECT_TRUE(journal.written[0].present && journal.written[0].bytes == tableBefore) << "the table before";
    ASSERT_EQ(ReadFileBytes(place.game.path + "/Zanbrel.Hig"), tableAfter) << "the table the run wrote";
    if (tableChanged) {
      std::string other = tableAfter;
      other[1] ^= 1;
      WriteFileBytes(place.game.path + "/Zanbrel.Hig", other);
    }
    const ProgramRun resumed =
        RunHeadless("Zanbrel", place.game.path, RestOfDemo(steps, journal.keys.size(), journal.last.time), {},
                    place.Environment({{"PC_FILM", place.game.path + "/resumed.film"}}));
    if (tableChanged) {
      EXPECT_NE(resumed.output.find("not resumed, the file Zanbrel.Hig is not as the game left it"), std::string::npos)
          << resumed.output;
      EXPECT_EQ(resumed.output.find("goes on where it stopped"), std::string::npos) << resumed.output;
      EXPECT_TRUE(fs::exists(held.journal + ".refused"));
      continue;
    }
    EXPECT_NE(resumed.output.find("goes on where it stopped"), std::string::npos) << resumed.output;
    EXPECT_EQ(resumed.exitCode, played.exitCode) << resumed.output;
    EXPECT_TRUE(ReadFileBytes(place.game.path + "/resumed.png") == DemoPictureAt(journal.last.time, script))
        << "the picture handed over";
    ExpectTheSameFilm(place.game.path + "/resumed.film", whole.path + "/whole.film", journal.last.time);
    EXPECT_TRUE(ReadFileBytes(place.game.path + "/second.png") == ReadFileBytes(whole.path + "/second.png"));
    EXPECT_EQ(ReadFileBytes(place.game.path + "/Zanbrel.Hig"), tableAfter) << "the first result in the table once";
  }
}

// A power cut is a kill after the last durable write: the game paced as in a window loses at
// most the last second of play.
TEST(JournalResume, APowerCutLosesAtMostTheLastSecond) {
  GamePlace place;
  StartedProgram started = StartHeadless("Zanbrel", place.game.path, ReadFileBytes(GameDemo), {},
                                         place.Environment({{"PC_REALTIME", "1"}}));
  const auto begun = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  kill(started.pid, SIGKILL);
  const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  const ProgramRun run = FinishHeadless(started);
  ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.output;
  ASSERT_EQ(place.Journals().size(), 1u);
  const Journal journal = ReadJournal(place.Journals()[0]);
  ASSERT_TRUE(journal.hasMoment);
  // The process's own start (before the PC's clock runs) is the slack.
  EXPECT_GE(static_cast<double>(journal.last.time) / 1e9, played - 1.0 - 0.3);
}

// A short game left by PC_TIMEOUT (a stop, not the player's hand): its journal stays.
std::string LeaveAGame(const GamePlace& place, const std::map<std::string, std::string>& more = {}) {
  std::map<std::string, std::string> environment = place.Environment(more);
  environment["PC_TIMEOUT"] = "12";
  const ProgramRun run = RunHeadless("Zanbrel", place.game.path, "clock 10:00:00.00\nwait 2s\npress Enter\nwait 3s\ndown Right\nwait 1s\nup Right\n",
                                     {}, environment);
  EXPECT_EQ(run.exitCode, 124) << run.output;
  EXPECT_EQ(place.Journals().size(), 1u);
  return place.Journals().empty() ? "" : place.Journals()[0];
}

// Rewrites one record of a journal, with its check made good.
std::string WithRecord(const std::string& text, const std::string& word, const std::string& record, bool last = false) {
  const size_t at = last ? text.rfind("\n" + word) + 1 : text.find("\n" + word) + 1;
  const size_t end = text.find('\n', at);
  return text.substr(0, at) + JournalLine(record) + text.substr(end + 1);
}

TEST(JournalResume, EachRefusalSaysOneLineAndStartsANewGame) {
  const struct {
    const char* what;
    const char* said;
    std::function<void(GamePlace&, const std::string&)> change;
    std::map<std::string, std::string> setting;
  } cases[] = {
      {"a level edited", "the data file Zanb0001.Rel differs",
       [](GamePlace& place, const std::string&) {
         std::string level = ReadFileBytes(place.game.path + "/Zanb0001.Rel");
         level[level.size() / 2] ^= 1;
         WriteFileBytes(place.game.path + "/Zanb0001.Rel", level);
       }, {}},
      {"another build", "another build",
       [](GamePlace&, const std::string& path) {
         WriteFileBytes(path, WithRecord(ReadFileBytes(path), "version ", "version " + std::string(64, '0')));
       }, {}},
      {"other settings", "the PC's settings differ", [](GamePlace&, const std::string&) {}, {{"PC_CPU", "2"}}},
      {"another command line", "the command line differs", [](GamePlace&, const std::string&) {}, {}},
      {"damage before the tail", "damaged before its end",
       [](GamePlace&, const std::string& path) {
         std::string text = ReadFileBytes(path);
         text[text.find("\nmoment ") + 9] ^= 1;
         WriteFileBytes(path, text);
       }, {}},
      {"a picture not the same", "its picture is not the same when replayed",
       [](GamePlace&, const std::string& path) {
         const std::string text = ReadFileBytes(path);
         Journal journal;
         std::string why;
         ASSERT_TRUE(ParseJournal(text, journal, why));
         JournalMoment moment = journal.last;
         moment.digest ^= 1;
         const std::string record = JournalMomentText(moment);
         WriteFileBytes(path, WithRecord(text, "moment ", record.substr(0, record.size() - 18), true));
       }, {}},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.what);
    GamePlace place;
    const std::string path = LeaveAGame(place);
    ASSERT_FALSE(path.empty());
    refusal.change(place, path);
    const std::string kept = ReadFileBytes(path);
    std::map<std::string, std::string> environment = place.Environment(refusal.setting);
    environment["PC_TIMEOUT"] = "3";
    const std::vector<std::string> arguments =
        std::string(refusal.what) == "another command line" ? std::vector<std::string>{"1.50"} : std::vector<std::string>{};
    const ProgramRun run = RunHeadless("Zanbrel", place.game.path, "wait 1s\nsnap fresh\n", arguments, environment);
    EXPECT_EQ(run.exitCode, 124) << run.output;
    const size_t said = run.output.find("not resumed");
    ASSERT_NE(said, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(refusal.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("goes on where it stopped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not resumed", said + 1), std::string::npos) << "said once: " << run.output;
    // Nothing lost: a journal that can never be resumed is set aside as it was; one that a
    // start with its own settings and command line can resume stays. The new game keeps a
    // journal of its own.
    const bool forGood = refusal.setting.empty() && std::string(refusal.what) != "another command line";
    if (forGood) {
      EXPECT_EQ(ReadFileBytes(path + ".refused"), kept);
    } else {
      EXPECT_EQ(ReadFileBytes(path), kept);
      EXPECT_FALSE(fs::exists(path + ".refused"));
    }
    EXPECT_EQ(place.Journals().size(), forGood ? 1u : 2u);
    // A new game: one second after power-on, the title, as a run with no journal shows it.
    TempFolder fresh;
    CopyGameFolder(fresh.path);
    std::map<std::string, std::string> plain = refusal.setting;
    plain["PC_TIMEOUT"] = "3";
    RunHeadless("Zanbrel", fresh.path, "wait 1s\nsnap fresh\n", arguments, plain);
    EXPECT_TRUE(ReadFileBytes(place.game.path + "/fresh.png") == ReadFileBytes(fresh.path + "/fresh.png"))
        << "the new game's title";
  }
}

// A run-time error is no end by the player's hand: level 2 that cannot be read (a FIFO) ends
// the game with one; the level put back, the next start resumes the game in level 1.
TEST(JournalResume, ARunTimeErrorLeavesTheJournal) {
  GamePlace place;
  const std::string level = place.game.path + "/Zanb0002.Rel", kept = ReadFileBytes(level);
  ASSERT_EQ(std::remove(level.c_str()), 0);
  ASSERT_EQ(mkfifo(level.c_str(), 0600), 0);
  const ProgramRun failed = RunHeadless("Zanbrel", place.game.path, ReadFileBytes(GameDemo), {}, place.Environment());
  EXPECT_EQ(failed.exitCode, 5) << failed.output;
  ASSERT_EQ(place.Journals().size(), 1u);
  std::remove(level.c_str());
  WriteFileBytes(level, kept);
  const ProgramRun resumed = RunHeadless("Zanbrel", place.game.path, "", {}, place.Environment());
  EXPECT_NE(resumed.output.find("goes on where it stopped"), std::string::npos) << resumed.output;
}

TEST(JournalResume, NewAndOffStartAnew) {
  for (const auto& way : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--new"}, "on"}, {{}, "new"}, {{}, "off"}}) {
    GamePlace place;
    const std::string path = LeaveAGame(place);
    const std::string kept = ReadFileBytes(path);
    const ProgramRun run = RunHeadless("Zanbrel", place.game.path, "wait 1s\n", way.first,
                                       place.Environment({{"PC_JOURNAL", way.second}, {"PC_TIMEOUT", "3"}}));
    EXPECT_EQ(run.output.find("goes on where it stopped"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFileBytes(path), kept) << "the old journal stays";
    EXPECT_EQ(place.Journals().size(), way.second == "off" ? 1u : 2u);
  }
}

// The player ends the game: Space ends the pause, Escape held (through a death sequence) ends
// the game; a name for the table,
// Escape leaves the table, Escape at the title the program. The journal goes with it.
const std::string PlayerEndsIt =
    "down Space\nup Space\nwait 1s\ndown Escape\nwait 5s\nup Escape\nwait 3s\ntype Anna\npress Enter\nwait 3s\npress Escape\nwait 3s\n"
    "press Escape\n";

TEST(JournalResume, TwoGamesInOneFolderKeepAJournalEach) {
  GamePlace place;
  HeldDemo first = HoldDemoAt(place, 20, "first.fifo");
  // A second game started while the first runs keeps a journal of its own (the first one's is
  // held by its game): it ends by PC_TIMEOUT, the first is killed after it.
  const ProgramRun second = RunHeadless("Zanbrel", place.game.path, ReadFileBytes(GameDemo), {},
                                        place.Environment({{"PC_TIMEOUT", "30"}}));
  EXPECT_EQ(second.exitCode, 124) << second.output;
  EXPECT_EQ(second.output.find("goes on where it stopped"), std::string::npos) << second.output;
  KillHeld(first);
  ASSERT_EQ(place.Journals().size(), 2u);
  std::string latest;
  for (const std::string& path : place.Journals())
    if (path != first.journal) latest = path;
  // The killed game's journal was last written before the other game ended: the other is the latest.
  const Journal later = ReadJournal(latest), earlier = ReadJournal(first.journal);

  // A start resumes the latest; once the player has ended that one, the next start the other.
  for (const Journal* expected : {&later, &earlier}) {
    const ProgramRun run =
        RunHeadless("Zanbrel", place.game.path, "snap resumed\n" + PlayerEndsIt, {}, place.Environment());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("goes on where it stopped"), std::string::npos) << run.output;
    EXPECT_TRUE(ReadFileBytes(place.game.path + "/resumed.png") == DemoPictureAt(expected->last.time))
        << "the picture handed over";
  }
  EXPECT_TRUE(place.Journals().empty());
}

TEST(JournalStore, JournalsOfFoldersGoneAreRemoved) {
  GamePlace place;
  std::string journal;
  {
    GamePlace gone;
    LeaveAGame(gone);
    ASSERT_EQ(gone.Journals().size(), 1u);
    journal = gone.Journals()[0];
    fs::create_directories(fs::path(place.state.path) / "zanbrel");
    fs::copy_file(journal, fs::path(place.state.path) / "zanbrel" / fs::path(journal).filename(),
                  fs::copy_options::none);
    fs::copy_file(journal, fs::path(place.state.path) / "zanbrel" / (fs::path(journal).filename().string() + ".refused"),
                  fs::copy_options::none);
  }
  // The copy names a folder that no longer exists; the game of this folder keeps its own.
  LeaveAGame(place);
  EXPECT_TRUE(place.Journals(".refused").empty()) << "one set aside goes with its folder too";
  const std::vector<std::string> left = place.Journals();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ReadJournal(left[0]).header.folder, place.game.path);
}
}  // namespace
