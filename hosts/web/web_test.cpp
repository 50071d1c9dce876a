// The page's test mode (opened with ?test): the PC runs unpaced, without sound, and stops at
// the moments the page's test names, in virtual time. At each stop the canvas shows the
// picture as a snap takes it, and the keys the test pressed on the page meanwhile reach the
// keyboard controller at exactly that moment. So a test that presses its keys at the times of
// a script sees the same pictures as the headless host running that script.
//
// The page's side is Module.test: the PC sets `held`, `time` (ns) and `idle` when it stops;
// the test answers with go({until: ns}), go({idle: true}) (the next moment the program waits
// for a key with nothing scheduled) or go({end: true}) (no more stops). At the end it finds the
// film of the run in `film`. A page opened with ?test that no test answers (within
// Module.test.driverWait ms of the first stop) runs on as for a person.
#include <emscripten.h>

#include "hosts/common/film.h"
#include "hosts/web/web_host.h"

namespace {
constexpr double NextIdle = -1, NoAnswer = -2;  // and -3: no more stops

bool HoldPending = false;  // a stop is scheduled at HoldAt
VirtualTime HoldAt = 0;
bool IdleWanted = false;  // the next wait for a key is a stop

bool TestMode = false;
bool Answered = false;  // the test has answered a stop

EM_JS(int, PageTestMode, (), { return Module.test ? 1 : 0; });

EM_JS(void, AnnounceHold, (double time, int idle), {
  const test = Module.test;
  test.time = time;
  test.idle = idle != 0;
  test.next = null;
  test.held = true;
});

// The test's answer, waiting for it (at most `wait` ms, when not 0): -1 the next idle, -3 the
// end, -2 none, else the virtual time (ns) of the next stop.
EM_JS(double, AwaitTestAnswer, (double wait), {
  return Asyncify.handleSleep((wakeUp) => {
    const test = Module.test;
    let timer = null, done = false;
    const finish = (answer) => {
      if (done) return;
      done = true;
      test.wake = null;
      if (timer != null) clearTimeout(timer);
      callUserCallback(() => wakeUp(answer));
    };
    const look = () => {
      if (test.held || !test.next) {
        test.wake = look;
        return;
      }
      const next = test.next;
      finish(next.idle ? -1 : next.end ? -3 : next.until);
    };
    if (wait > 0) timer = setTimeout(() => finish(-2), wait);
    look();
  });
});

EM_JS(void, AnnounceTestLeft, (), {
  Module.test.left = true;
  if (Module.showNotice) Module.showNotice('Test mode: no test answered, so the page runs as usual.');
});

EM_JS(double, TestDriverWait, (), { return Module.test.driverWait || 10000; });

void HoldDue(VirtualTime due);

void Hold(VirtualTime now, bool idle) {
  static Frame frame;
  ScanOutFrame(frame);
  TakeWebFrame(frame, true);
  PresentWebFrame();
  AnnounceHold(static_cast<double>(now), idle ? 1 : 0);
  const double answer = AwaitTestAnswer(Answered ? 0 : TestDriverWait());
  if (answer == NoAnswer) {
    LeaveWebTest();
    return;
  }
  Answered = true;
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

bool WebTestMode() { return TestMode; }

bool OpenWebTest() {
  TestMode = PageTestMode() != 0;
  return TestMode;
}

void StartWebTest() {
  if (!TestMode) return;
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

void LeaveWebTest() {
  TestMode = false;
  AnnounceTestLeft();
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
