/*
 * Checks key scripts from their text to the keys they send: parsing and its error messages, whole
 * runs of an echo program, and the timing of queued key events. The parser tests work on strings
 * alone. The program tests run machine_echo in a temporary folder through RunHeadless and judge it
 * by exit status, output and the files left there; one feeds a recording back in as a script. The
 * last test runs a script on a machine in this process, with SeeKeyEvent filling the shared
 * SeenKeyEvents, which must be emptied before the script starts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "hosts/common/script.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"
#include "os/values.h"
#include "tests/support/test_support.h"

TEST(Script, ParsesEveryCommand) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("clock 14:03:22.51\n# comment\nwait 250ms\nwait 1.5s\nidle\npress Enter\n"
                          "down Right\nup Right # let go\ntype Anna B\nsnap title\ntext menu\npress #E04D\nwait 1109709798ns\n",
                          commands, error))
      << error;
  // Twelve commands come from thirteen lines: the comment line yields none, and the text after #
  // in the up line is dropped.
  ASSERT_EQ(commands.size(), 12u);
  EXPECT_EQ(commands[11].length, 1109709798u) << "recordings write long waits in nanoseconds";
  // A clock's length is its time of day in hundredths of a second: 14:03:22.51 is 50602 seconds
  // and 51 hundredths, 5060251.
  EXPECT_EQ(commands[0].length, ((14 * 60 + 3) * 60 + 22) * 100 + 51u);
  EXPECT_EQ(commands[1].length, 250 * Milliseconds);
  EXPECT_EQ(commands[2].length, 1500 * Milliseconds);
  EXPECT_EQ(commands[7].text, "Anna B");
  // A # that begins the argument of press gives a key by its code and starts no comment; the E0
  // prefix becomes bit 0x100 over the code 4D.
  EXPECT_EQ(commands[10].key, 0x14D);
}

TEST(Script, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"wait 5\n", "line 1: bad length \"5\" (like 250ms or 1.5s)"},
      {"idle\npress Bogus\n", "line 2: unknown key \"Bogus\""},
      {"\n\njump\n", "line 3: unknown command \"jump\""},
      {"idle\nclock 10:00:00.00\n", "line 2: clock must be the first command"},
      {"clock 25:00:00.00\n", "line 1: bad time \"25:00:00.00\" (HH:MM:SS.hh)"},
      {"snap ../x\n", "line 1: bad capture name \"../x\""},
      {"press\n", "line 1: press needs an argument"},
      {"press A B\n", "line 1: unexpected \"B\" after press"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseScript(c.source, commands, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

namespace {
TempFolder EchoFolder() { return TempFolder(); }
}  // namespace

TEST(EchoProgram, TypedKeysReachTheScreenAndCapturesAreWritten) {
  const TempFolder temp = EchoFolder();
  const std::string& folder = temp.path;
  ProgramRun run = RunHeadless("machine_echo", folder,
                               "idle\ntype Hi!\npress Right\npress Enter\nidle\ntext screen\nsnap screen\n"
                               "press G\nidle\nsnap picture\npress Space\npress Escape\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "Echo ready\nBye\n");
  std::string text = ReadFileBytes(folder + "/screen.txt");
  EXPECT_EQ(text.substr(0, 11), "Echo ready ");
  // Each row is 80 characters and a line end, so the second starts at 81. The Right key types no
  // character and shows as its code, 4D.
  EXPECT_EQ(text.substr(81, 8), "Hi!<4D> ");
  std::string attributes = ReadFileBytes(folder + "/screen.attr");
  // Two hex digits stand for each cell: the first two cells both have attribute 1E.
  EXPECT_EQ(attributes.substr(0, 4), "1e1e");
  EXPECT_GT(std::filesystem::file_size(folder + "/screen.png"), 1000u);
  EXPECT_GT(std::filesystem::file_size(folder + "/picture.png"), 500u);
}

TEST(EchoProgram, EndsWith124WhenTheScriptRunsOut) {
  const TempFolder temp = EchoFolder();
  const std::string& folder = temp.path;
  ProgramRun run = RunHeadless("machine_echo", folder, "idle\ntype a\n");
  EXPECT_EQ(run.exitCode, 124);
  EXPECT_EQ(run.output, "Echo ready\n");
  WriteFileBytes(folder + "/empty", "");
  run = RunHeadless("machine_echo", folder, "", {}, {{"PC_TIMEOUT", "0.5"}, {"PC_SCRIPT", "empty"}});
  EXPECT_EQ(run.exitCode, 124);
}

TEST(EchoProgram, BadSettingsAndScriptsAreOneLineWithStatus125) {
  const TempFolder temp = EchoFolder();
  const std::string& folder = temp.path;
  struct Case {
    std::map<std::string, std::string> environment;
    std::string script;
    std::string start;
  };
  const Case cases[] = {
      {{{"PC_CPU", "fast"}}, "", "PC_CPU: bad value \"fast\""},
      {{{"PC_HEAP", "9999999"}}, "", "PC_HEAP: bad value"},
      {{{"PC_VIDEO", "mda"}}, "", "PC_VIDEO: bad value"},
      {{{"PC_SOUNDBLASTER", "A220"}}, "", "PC_SOUNDBLASTER: bad value"},
      {{{"PC_CLOCK", "12:00"}}, "", "PC_CLOCK: bad value"},
      {{}, "wait 1\n", "PC_SCRIPT: "},
  };
  for (const Case& c : cases) {
    ProgramRun run = RunHeadless("machine_echo", folder, c.script, {}, c.environment);
    EXPECT_EQ(run.exitCode, 125) << run.output;
    // A search with rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.output.rfind(c.start, 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

TEST(Recording, ReplaysTheSameKeysAtTheSameTimes) {
  const TempFolder temp = EchoFolder();
  const std::string& folder = temp.path;
  ProgramRun first = RunHeadless("machine_echo", folder,
                                 "clock 09:30:00.00\nidle\nwait 123ms\ntype ab\ndown Left\nwait 700ms\nup Left\n"
                                 "idle\ntext first\npress Escape\n",
                                 {}, {{"PC_RECORD", folder + "/recorded.txt"}});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  std::string recorded = ReadFileBytes(folder + "/recorded.txt");
  EXPECT_EQ(recorded.rfind("clock 09:30:00.00\nwait ", 0), 0u) << recorded;
  // The added wait lets the program finish after the final Escape; a script that ran out first
  // would end the run with 124.
  ProgramRun second = RunHeadless("machine_echo", folder, recorded + "wait 100ms\n",
                                  {}, {{"PC_RECORD", folder + "/again.txt"}});
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(ReadFileBytes(folder + "/again.txt"), recorded) << "the replay's keys arrive as recorded";
}

namespace {
struct SeenKeyEvent {
  VirtualTime when;
  uint16_t key;
  bool down;
  bool operator==(const SeenKeyEvent&) const = default;
};
std::vector<SeenKeyEvent> SeenKeyEvents;
void SeeKeyEvent(VirtualTime when, uint16_t key, bool down) { SeenKeyEvents.push_back({when, key, down}); }
}  // namespace

// A long script is queued as the run comes to it, not all at its start (its memory stays that
// of its text), and every event still comes at the time the script gives it, in its order:
// presses with and without Shift, and many keys of one moment.
TEST(ScriptRun, QueuesALongScriptAsItGoesWithEveryEventInItsPlace) {
  constexpr uint16_t A = 0x1E, B = 0x30, C = 0x2E, Shift = 0x2A;
  // A pair makes six events and a moment two, 5000 × 6 + 10000 × 2 = 50000 in all, so fewer than
  // 12500 may be queued when StartScript returns.
  constexpr int Pairs = 5000, Moment = 10000;
  std::string source = "wait 1ms\ntype ";
  std::vector<SeenKeyEvent> expected;
  VirtualTime time = Milliseconds;
  for (int i = 0; i < Pairs; ++i) {
    source += "aB";
    // Each typed character is held for 50 ms, and the next goes down at the moment it comes up, so
    // a pair takes 100 ms.
    expected.insert(expected.end(), {{time, A, true}, {time + 50 * Milliseconds, A, false}});
    time += 50 * Milliseconds;
    // Shift goes down before B and up after it at the very same times, so only the order in the
    // list tells them apart.
    expected.insert(expected.end(), {{time, Shift, true}, {time, B, true}, {time + 50 * Milliseconds, B, false},
                                     {time + 50 * Milliseconds, Shift, false}});
    time += 50 * Milliseconds;
  }
  source += "\n";
  for (int i = 0; i < Moment; ++i) {
    // No time passes between these lines, so all 20000 events carry one time and a swap shows only
    // by position.
    source += "down C\nup C\n";
    expected.insert(expected.end(), {{time, C, true}, {time, C, false}});
  }
  std::string error;
  int64_t clock;
  ASSERT_TRUE(CheckScript(source, error, clock)) << error;

  StartTestMachine();
  SeenKeyEvents.clear();
  KeyEventListener = SeeKeyEvent;
  const TempFolder temp;
  StartScript(source, temp.path);
  EXPECT_LT(SeenKeyEvents.size(), expected.size() / 4) << "queued at once";
  PassTime(time + Seconds);
  KeyEventListener = nullptr;
  ASSERT_EQ(SeenKeyEvents.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(SeenKeyEvents[i], expected[i]) << "event " << i;
}
