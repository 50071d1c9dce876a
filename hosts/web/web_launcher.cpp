// The programs' entry in a page: takes the PC's setup from the page, sets up the game's folder,
// and runs the program with the web host through the run pipeline (hosts/common/run_pipeline.h),
// which keeps the film of the page's test mode.
//
// The PC runs in slices paced by the page's display: at each display refresh
// (requestAnimationFrame) it runs up to the page's clock at once, and at the slice's end its
// last picture goes on the canvas and its sound to the audio thread; the program's waits are
// Asyncify suspensions, so the browser has its turn in between. While the program waits for a
// key with a picture that stands still, no slice runs until the PC's next event (at most
// LongestQuietWait) or the first input. While the tab is hidden or its window not in front,
// the PC is not called at all: its clock stands still, its sound stops, the page says
// "Paused", and afterwards everything goes on as if there had been no pause.
//
// The game keeps its journal in the page's storage (web_journal.cpp): the page's Continue
// resumes the latest unfinished game, replayed unpaced, unseen and silent, and handed over
// paused; its Play starts anew. PC_JOURNAL in the address chooses as in a native run.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/game_speed.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/journal_run.h"
#include "hosts/common/machine_setup.h"
#include "hosts/common/run_pipeline.h"
#include "hosts/common/settings_table.h"
#include "hosts/web/web_host.h"
#include "os/values.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {
// How far the PC may trail the page's clock before the lag is forgotten (a busy page).
constexpr VirtualTime BehindTolerance = FramePeriod + 20 * Milliseconds;
// The longest wait through a picture that stands still while the program waits for a key
// (input and a pause end it at once).
constexpr VirtualTime LongestQuietWait = 1000 * Milliseconds;
// The longest wait for input while the PC's clock stands still (the Pause key holds it).
constexpr double HeldWait = 250;
constexpr double TestYieldInterval = 25;  // ms of the page's time between two turns in test mode

double WallBase = 0;  // the page's clock (ms) at virtual time 0
double LastYield = 0;
VirtualTime SliceEnd = 0;          // the virtual time the slice under way runs up to
VirtualTime WaitedFrom = NeverTime;  // when the PC last asked for input
VirtualTime HeldOffer = 0;           // the last moment offered while the PC's clock stands still

// The PC's setup the page may give (from its address: ?PC_CLOCK=12:00:00.00).
constexpr const char* PageSettingNames[] = {"PC_CLOCK", "PC_CPU", "PC_HEAP", "PC_VIDEO",
                                            "PC_SOUNDBLASTER", "PC_SPEED", "PC_JOURNAL"};

// The bytes of the page's setting `name` in UTF-8 (a NUL of the address, %00, as a 0 byte), or
// -1 when the page gives none; CopyPageSetting copies them with a NUL after them.
EM_JS(int, PageSettingLength, (const char* name), {
  const text = (Module.pcSettings || {})[UTF8ToString(name)];
  return typeof text == 'string' ? lengthBytesUTF8(text) : -1;
});

EM_JS(void, CopyPageSetting, (const char* name, char* value, int size), {
  stringToUTF8(Module.pcSettings[UTF8ToString(name)], value, size);
});

// The first PC_ name of the page's address that is not one of `known` (names, each followed by
// a space), copied into `name` (at most `size` bytes with its NUL); 0 when there is none.
EM_JS(int, UnknownPageSetting, (const char* known, char* name, int size), {
  const names = UTF8ToString(known).split(' ');
  const unknown = Object.keys(Module.pcSettings || {}).find((given) => !names.includes(given));
  if (unknown === undefined) return 0;
  stringToUTF8(unknown, name, size);
  return 1;
});

EM_JS(void, ShowProgramOutput, (const char* text, size_t length), {
  let shown = "";
  for (let i = 0; i < length; ++i) shown += String.fromCharCode(HEAPU8[text + i]);
  if (Module.showOutput) Module.showOutput(shown);
});

EM_JS(void, ShowCommandLine, (const char* line), {
  if (Module.showCommandLine) Module.showCommandLine(UTF8ToString(line));
});

// The PC's clock for the page (ms), which its benchmark and tests compare with their own.
EM_JS(void, ShowVirtualTime, (double milliseconds), { Module.pageTimes.virtualTime = milliseconds; });

// Waits for the page: until its first display refresh at or after `due` (ms of its clock), or,
// with `until` not 0, until its clock reaches `until`; input, or the page pausing, ends the
// wait early. Returns the page's clock then. (The waits of this host
// are Asyncify sleeps that wake through callUserCallback, so a program that ends in its next
// slice ends as from any other callback of the page.)
EM_JS(double, AwaitPage, (double due, double until), {
  ++Module.pageTimes.wakeUps;
  return Asyncify.handleSleep((wakeUp) => {
    let timer = null, frame = null;
    const wake = () => {
      Module.wakeHost = null;
      if (timer != null) clearTimeout(timer);
      if (frame != null) cancelAnimationFrame(frame);
      callUserCallback(() => wakeUp(performance.now()));
    };
    // A refresh before the PC's next frame is due has nothing new to show: wait on.
    const refresh = (time) => { if (time + 1 < due) frame = requestAnimationFrame(refresh); else wake(); };
    Module.wakeHost = wake;
    if (until > 0) timer = setTimeout(wake, Math.max(0, until - performance.now()));
    else frame = requestAnimationFrame(refresh);
  });
});

// The page's pause sign while the Pause key holds the program.
EM_JS(void, ShowPageHeld, (int held), { if (Module.showHeld) Module.showHeld(held != 0); });
bool PageHeldShown = false;

void ShowHeldByPauseKey(bool held) {
  if (held == PageHeldShown) return;
  PageHeldShown = held;
  ShowPageHeld(held ? 1 : 0);
}

EM_JS(int, PagePaused, (), { return Module.pageState && Module.pageState.paused() ? 1 : 0; });

// Waits while the page is paused; returns how long (ms).
EM_JS(double, AwaitResume, (), {
  return Asyncify.handleSleep((wakeUp) => {
    const started = performance.now();
    const look = () => {
      if (Module.pageState.paused()) Module.pageState.resumed.push(look);
      else callUserCallback(() => wakeUp(performance.now() - started));
    };
    look();
  });
});

// A PC_ name in the page's address that the page does not take: one line, status 125, so that a
// mistyped setting is never taken for one in force.
void RefuseUnknownPageSetting() {
  std::string known, listed;
  for (const char* name : PageSettingNames) {
    known += std::string(name) + " ";
    listed += (listed.empty() ? "" : ", ") + std::string(name);
  }
  char name[256];
  if (!UnknownPageSetting(known.c_str(), name, sizeof name)) return;
  std::fprintf(stderr, "%s: no setting of the page (it takes %s)\n", ShownValue(name).c_str(), listed.c_str());
  std::exit(125);
}

// The page's value of `name`, whole, or false when the page gives none. A NUL byte in it
// (which an environment cannot hold, so nothing after it would count) is refused as a bad
// value is.
bool ReadPageSetting(const char* name, std::string& value) {
  const int length = PageSettingLength(name);
  if (length < 0) return false;
  std::vector<char> bytes(static_cast<size_t>(length) + 1);
  CopyPageSetting(name, bytes.data(), static_cast<int>(bytes.size()));
  value.assign(bytes.data(), static_cast<size_t>(length));
  if (value.find('\0') == std::string::npos) return true;
  std::fprintf(stderr, "%s: bad value \"%s\" (a NUL byte in the value)\n", name, ShownValue(value).c_str());
  std::exit(125);
}

// A setting of the PC the page gives, or nullptr; the value holds until the run ends.
const char* PageSettingValue(const char* name) {
  static std::string values[std::size(PageSettingNames)];
  for (size_t i = 0; i < std::size(PageSettingNames); ++i)
    if (std::strcmp(PageSettingNames[i], name) == 0) return ReadPageSetting(name, values[i]) ? values[i].c_str() : nullptr;
  return nullptr;
}

// The virtual time the page's clock stands at (`wall` ms).
VirtualTime PageTime(double wall) {
  const double since = wall - WallBase;
  return since > 0 ? static_cast<VirtualTime>(since * Milliseconds) : 0;
}

double PageWall(VirtualTime t) { return WallBase + static_cast<double>(t) / Milliseconds; }

VirtualTime NextRetrace(VirtualTime now) { return (now / FramePeriod + 1) * FramePeriod; }

// Whether the page asked to continue the unfinished game (its Continue) rather than to play.
EM_JS(int, PageContinues, (), { return Module.journalChoice == 'continue' ? 1 : 0; });

// The journal's choice: Continue resumes ("on"), Play starts anew ("new"); PC_JOURNAL in the
// address chooses instead, as the environment does in a native run. Only the game keeps one.
void ReadPageJournalChoice(RunPlan& plan, int argc, char** argv) {
  HostSettings.journal = PageContinues() ? "on" : "new";
  if (const char* text = PageSettingValue("PC_JOURNAL")) {
    const SettingRow* row = SettingRowOf("PC_JOURNAL");
    RunSettings taken;
    if (!row->take(text, taken)) {
      std::fprintf(stderr, "PC_JOURNAL: bad value \"%s\" (%s)\n", ShownValue(text).c_str(), row->expected);
      std::exit(125);
    }
    HostSettings.journal = taken.host.journal;
  }
  ReadJournalChoice(argc, argv, ProgramName, std::strcmp(ProgramName, "Zanbrel") == 0);
  plan.journal = KeepsJournal();
}

// A resumed game comes to the host first at the moment it is handed over, far into its run:
// the page's clock takes up from there (a game that did not resume comes at its start).
bool ClockFollowed = false;
void FollowTheRun(VirtualTime now) {
  if (ClockFollowed) return;
  ClockFollowed = true;
  if (JournalResumedAt() == 0) return;
  WallBase = emscripten_get_now() - static_cast<double>(now) / Milliseconds;
  SliceEnd = now;
}

// While the page is paused, the PC waits here; the time paused is taken off the page's clock.
void WaitWhilePaused(VirtualTime now) {
  if (!PagePaused()) return;
  TakeWebKeys(now);  // the keys let go of as the page lost focus
  PresentWebFrame();
  PauseWebAudio(true);
  WallBase += AwaitResume();
  PauseWebAudio(false);
}

// Ends the slice under way at `now`: its picture and sound go out, and the page has its turn
// until its next display refresh, or (`until` not 0) until the page's clock reaches `until`
// or input comes. The next slice runs up to the page's clock then, less a lag it forgets.
void EndSlice(VirtualTime now, VirtualTime until) {
  ShowVirtualTime(static_cast<double>(now) / Milliseconds);
  PresentWebFrame();
  FlushWebAudio();
  WaitWhilePaused(now);
  const double wall = AwaitPage(PageWall(NextRetrace(now)), until > now ? PageWall(until) : 0);
  WaitWhilePaused(now);
  VirtualTime clock = PageTime(wall);
  if (clock > now + BehindTolerance && (until == 0 || clock > until + BehindTolerance)) {
    WallBase += static_cast<double>(clock - now - FramePeriod) / Milliseconds;
    clock = now + FramePeriod;
  }
  SliceEnd = clock;
}

void WebShowFrame(const Frame& frame) {
  FollowTheRun(frame.time);
  if (WebTestMode()) {
    if (emscripten_get_now() - LastYield < TestYieldInterval) return;
    emscripten_sleep(0);
    LastYield = emscripten_get_now();
    return;
  }
  ShowHeldByPauseKey(false);  // the PC runs: a hold is over
  TakeWebFrame(frame, false);
  if (frame.time >= SliceEnd) EndSlice(frame.time, 0);
}

void WebPoll(VirtualTime now) {
  FollowTheRun(now);
  if (!WebTestMode()) TakeWebKeys(now);
}

// The program waits for a key. While the PC trails the page's clock, it runs on to it. Input may
// come by the next retrace: the machine passes the time to it, where the slice may end. With a
// picture that stands still and nothing but frames before the PC's next event, the page waits
// on to that event or the first input. Asked again at the same moment, the PC's clock stands
// still (the Pause key holds it): then wait here.
VirtualTime WebWaitForInput(VirtualTime now) {
  FollowTheRun(now);
  if (WebTestMode()) return WebTestWaitForInput(now);
  if (now == WaitedFrom) {
    ShowHeldByPauseKey(HeldByPauseKey());
    const double wall = emscripten_get_now();
    PresentWebFrame();
    FlushWebAudio();
    WaitWhilePaused(now);
    const double waited = AwaitPage(0, wall + HeldWait) - wall;
    VirtualTime when = now + static_cast<VirtualTime>((waited > 0.001 ? waited : 0.001) * Milliseconds);
    // The page's clock is coarse (a tenth of a millisecond): two waits of the same length would
    // offer the same moment twice, which the PC takes for a host with no more input. Each
    // offer of the hold is later than the last.
    if (when <= HeldOffer) when = HeldOffer + Microseconds;
    HeldOffer = when;
    TakeWebKeys(when);
    return when;
  }
  WaitedFrom = now;
  if (now < SliceEnd) return SliceEnd;  // still catching up with the page's clock
  VirtualTime quiet = QuietUntil();
  if (quiet > now + LongestQuietWait) quiet = now + LongestQuietWait;
  if (quiet > NextRetrace(now) && WebPictureStandsStill()) {
    EndSlice(now, quiet);
    const VirtualTime when = SliceEnd < quiet ? (SliceEnd > now ? SliceEnd : now + Microseconds) : quiet;
    TakeWebKeys(when);
    return when;
  }
  return NextRetrace(now);
}

void WebStandardOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  ShowProgramOutput(text, length);
}

void WebStop(int) {
  std::fflush(stdout);
  PresentWebFrame();
  if (WebTestMode()) ShowWebTestFilm();
  CloseWebKeys();
  CloseWebAudio();
  SettleWebFiles();
}
}  // namespace

int main(int argc, char** argv) {
  // Files are made readable and writable by their owner, as on any Linux system (Emscripten
  // starts with a mask that would leave new files unreadable to the program itself).
  umask(022);
  RunPlan plan;
  plan.programName = ProgramName;
  RefuseUnknownPageSetting();
  plan.machine = MachineSettingsFrom(PageSettingValue);
  if (!OpenWebFiles()) return 1;
  HostInterface host{};
  host.name = "web";
  host.ShowFrame = WebShowFrame;
  host.Poll = WebPoll;
  host.WaitForInput = WebWaitForInput;
  host.StandardOutput = WebStandardOutput;
  host.Stop = WebStop;
  ReadPageSettings();
  OpenWebKeys();
  plan.outputs.filmKept = OpenWebTest();  // the test mode's film (ShowWebTestFilm at the stop)
  if (!plan.outputs.filmKept) OpenWebAudio(host);
  std::vector<char*> arguments(argv, argv + argc);
  std::vector<std::string> words = std::string(ProgramName) == "Zanbrel" ? GoBatWords() : std::vector<std::string>{};
  // The game's speed the page chose (PC_SPEED): the factor of Go.Bat times the step's ratio.
  const char* speedText = PageSettingValue("PC_SPEED");
  const GameSpeed* speed = speedText ? GameSpeedNamed(speedText) : nullptr;
  std::string shownSpeed;
  SlowedStart slowed;
  if (std::string(ProgramName) == "Zanbrel" && speed != nullptr &&
      SlowedGameStart(words.empty() ? "" : words[0], *speed, slowed)) {
    if (words.empty()) words.push_back(slowed.factor);
    else words[0] = slowed.factor;
    shownSpeed = " (" + std::to_string(speed->percent) + " % speed)";
  }
  std::string shown = ProgramName;
  for (std::string& word : words) {
    arguments.push_back(word.data());
    shown += " " + word;
  }
  ShowCommandLine((shown + shownSpeed).c_str());
  ReadPageJournalChoice(plan, static_cast<int>(arguments.size()), arguments.data());
  PowerOnPlanned(host, std::move(plan), static_cast<int>(arguments.size()), arguments.data());
  WallBase = LastYield = emscripten_get_now();
  StartWebTest();
  ProgramMain();
  Halt(0);
}
