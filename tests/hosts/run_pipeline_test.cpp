// The run pipeline under a harness's own host: the time of day at power-on, a script's keys, and
// the film kept for the front.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/common/machine_setup.h"
#include "hosts/common/run_pipeline.h"
#include "hosts/common/script.h"
#include "machine/bios/bios.h"
#include "machine/hardware/clock.h"
#include "machine/internal.h"
#include "machine/memory.h"
#include "tests/support/test_support.h"

namespace {
// The BIOS keeps its tick count as two words, the low one first, so the high word is read two
// bytes on and shifted up 16 bits.
uint32_t TickCount() {
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  return PeekWord(low) | static_cast<uint32_t>(PeekWord(low + 2)) << 16;
}

// Rounds down to whole ticks. 8640000 is the hundredths of a second in a day, so 4320000 (noon)
// gives half of TicksPerDay. The product is taken in 64 bits because late in the day it would not
// fit in 32.
uint32_t TicksOf(uint32_t hundredths) {
  return static_cast<uint32_t>(static_cast<uint64_t>(hundredths) * TicksPerDay / 8640000);
}

uint64_t FramesShown = 0;
void CountFrame(const Frame&) { ++FramesShown; }

std::vector<std::tuple<VirtualTime, uint16_t, bool>> KeysQueued;
void NoteKey(VirtualTime when, uint16_t key, bool down) { KeysQueued.emplace_back(when, key, down); }

// The plan is taken by value, so the move leaves the caller's own untouched. The argument strings
// are static, so pointers to them stay valid after this returns and the test goes on to pass time.
void PowerOnWith(RunPlan plan, const HostInterface& host = {}) {
  plan.programName = "test";
  static char name[] = "test";
  static char* arguments[] = {name, nullptr};
  PowerOnPlanned(host, std::move(plan), 1, arguments);
}
}  // namespace

TEST(RunPipeline, StartsAtTheClockNamedElseAtTheHostsLocalTime) {
  RunPlan named;
  named.machine.clockSet = true;
  named.machine.clockHundredths = 12 * 360000;
  PowerOnWith(named);
  EXPECT_EQ(TickCount(), TicksPerDay / 2);

  // The host's clock is read on both sides of the power-on, since it runs on meanwhile and an
  // exact match could fail by a tick.
  const uint32_t before = TicksOf(LocalTimeOfDay());
  PowerOnWith(RunPlan{});
  const uint32_t after = TicksOf(LocalTimeOfDay());
  // The power-on's time lies between the two readings (across midnight: after is the smaller).
  const uint32_t ticks = TickCount();
  if (before <= after) {
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);
  } else {
    EXPECT_TRUE(ticks >= before || ticks <= after) << ticks;
  }
}

TEST(RunPipeline, GivesAHarnessTheScriptsKeysAtTheirTimes) {
  KeysQueued.clear();
  // Set before power-on so that no key queued during start-up is missed, and cleared before the
  // checks so that later tests do not write to this list.
  KeyEventListener = NoteKey;
  RunPlan plan;
  plan.machine = TestMachineSettings();
  // The last wait outlasts the 500 ms passed below, so the script does not run out during the
  // test.
  plan.script = "wait 100ms\npress A\nwait 1s\n";
  PowerOnWith(plan);
  PassTime(500 * Milliseconds);
  KeyEventListener = nullptr;
  uint16_t a = 0;
  bool shifted = false;
  ASSERT_TRUE(KeyForCharacter('a', a, shifted));
  const std::vector<std::tuple<VirtualTime, uint16_t, bool>> expected = {
      {100 * Milliseconds, a, true}, {100 * Milliseconds + ScriptPressLength, a, false}};
  EXPECT_EQ(KeysQueued, expected);
}

TEST(RunPipeline, KeepsTheFilmOfEveryFrameTheFrontIsShown) {
  FramesShown = 0;
  HostInterface host;
  host.ShowFrame = CountFrame;
  RunPlan plan;
  plan.machine = TestMachineSettings();
  plan.outputs.filmKept = true;
  PowerOnWith(plan, host);
  PassTime(1000 * Milliseconds);
  const FilmSummary film = SummariseFilm();
  EXPECT_EQ(FramesShown, 70u);  // 70.086 retraces a second
  EXPECT_EQ(film.framesShown, FramesShown);
  EXPECT_EQ(film.framesCounted, 1u) << "a screen that never changes is one frame of the film";
}
