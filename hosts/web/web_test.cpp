// The page's test mode (opened with ?test): the PC runs unpaced, without sound, and stops at
// the moments the page's test names, in virtual time. At each stop the canvas shows the
// picture as a snap takes it, and the keys the test pressed on the page meanwhile reach the
// keyboard controller at exactly that moment. So a test that presses its keys at the times of
// a script sees the same pictures as the headless host running that script.
//
// The page's side is Module.test: the PC sets `held`, `time` (ns) and `idle` when it stops;
// the test answers with go({until: ns}), go({idle: true}) (the next moment the program waits
// for a key with nothing scheduled) or go({end: true}) (no more stops). At the end it finds the
// film of the run in `film`.
#include <emscripten.h>

#include "hosts/common/film.h"
#include "hosts/web/web_host.h"

namespace {
constexpr double NextIdle = -1, NoAnswer = -2;  // and -3: no more stops

bool HoldPending = false;  // a stop is scheduled at HoldAt
VirtualTime HoldAt = 0;
bool IdleWanted = false;  // the next wait for a key is a stop

EM_JS(int, PageTestMode, (), { return Module.test ? 1 : 0; });

EM_JS(void, AnnounceHold, (double time, int idle), {
  const test = Module.test;
  test.time = time;
  test.idle = idle != 0;
  test.next = null;
  test.held = true;
});

EM_JS(double, TakeTestAnswer, (), {
  const test = Module.test;
  if (test.held || !test.next) return -2;
  if (test.next.idle) return -1;
  if (test.next.end) return -3;
  return test.next.until;
});

void HoldDue(VirtualTime due);

void Hold(VirtualTime now, bool idle) {
  static Frame frame;
  ScanOutFrame(frame);
  ShowWebFrame(frame, true);
  AnnounceHold(static_cast<double>(now), idle ? 1 : 0);
  double answer;
  while ((answer = TakeTestAnswer()) == NoAnswer) emscripten_sleep(2);
  TakeWebKeys(now);
  if (answer == NextIdle) {
    IdleWanted = true;
  } else if (answer >= 0) {
    HoldAt = static_cast<VirtualTime>(answer) > now ? static_cast<VirtualTime>(answer) : now;
    HoldPending = true;
    ScheduleHostEvent(HoldAt, HoldDue);
  }
}

void HoldDue(VirtualTime due) {
  HoldPending = false;
  Hold(due, false);
}
}  // namespace

bool WebTestMode() {
  static const bool on = PageTestMode() != 0;
  return on;
}

void StartWebTest() {
  StartFilm(false);
  Hold(0, false);
}

EM_JS(void, AnnounceFilm, (double shown, double counted, const char* digest), {
  Module.test.film = {shown: shown, counted: counted, digest: UTF8ToString(digest)};
});

void ShowWebTestFilm() {
  const FilmSummary film = SummariseFilm();
  AnnounceFilm(static_cast<double>(film.framesShown), static_cast<double>(film.framesCounted),
               film.framesDigest.c_str());
}

VirtualTime WebTestWaitForInput(VirtualTime now) {
  if (IdleWanted) {
    IdleWanted = false;
    Hold(now, true);
  }
  VirtualTime next = NextKeyEventTime();
  if (HoldPending && HoldAt < next) next = HoldAt;
  if (next == NeverTime && IdleWanted) next = now;  // an idle right after an idle
  return next;
}
