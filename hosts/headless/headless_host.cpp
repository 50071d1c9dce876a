// The headless host: no window; input from the script, output to captures. SIGINT, SIGTERM,
// SIGHUP and SIGPIPE end the program through its exit chain, as Ctrl+C does in a terminal: the
// signal is noted, and the next poll of the machine asks for the break (exit status 128 plus
// the signal's number). A watchdog on the wall clock ends a run that outlives PC_TIMEOUT in
// real time too, whatever its virtual clock does.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "hosts/common/end_at_once.h"
#include "hosts/hosts.h"
#include "machine/seam.h"

namespace {
volatile sig_atomic_t StopSignal = 0;
volatile sig_atomic_t SignalsArrived = 0;
volatile sig_atomic_t WatchdogFired = 0;
volatile sig_atomic_t WatchdogReported = 0;
bool BreakAsked = false;
bool WatchdogAsked = false;
char WatchdogLine[96];

// Without a person to answer, the host needs no look every millisecond: a signal or the
// watchdog is taken within 10 ms of virtual time (microseconds of real time).
constexpr VirtualTime HeadlessPollInterval = 10 * Milliseconds;

// How long the exit chain has after the watchdog asked for it, before the process just ends.
constexpr unsigned WatchdogGraceSeconds = 5;

// A program that has not ended after three signals (a fault of the program) is ended at once,
// as by the watchdog's last resort. A closed pipe signals at every write, so it counts once.
void OnStopSignal(int signal) {
  if (signal == SIGPIPE) {
    if (StopSignal == 0) StopSignal = SIGPIPE;
    return;
  }
  StopSignal = signal;
  SignalsArrived = SignalsArrived + 1;
  if (SignalsArrived >= 3) _exit(AbandonOutputsAtOnce() ? OutputLostStatus : 128 + signal);
}

void WriteWatchdogLine() {
  if (WatchdogReported) return;
  WatchdogReported = 1;
  const ssize_t written = write(2, WatchdogLine, std::strlen(WatchdogLine));
  (void)written;
}

// The first alarm asks for an orderly end; the second, after the grace, ends the process, the
// outputs under way named as lost and no work file left.
void OnWatchdog(int) {
  if (WatchdogFired) {
    WriteWatchdogLine();
    _exit(AbandonOutputsAtOnce() ? OutputLostStatus : 124);
  }
  WatchdogFired = 1;
  alarm(WatchdogGraceSeconds);
}

void PollStopSignal(VirtualTime) {
  if (WatchdogFired && !WatchdogAsked) {
    WatchdogAsked = true;
    WriteWatchdogLine();
    RequestBreak(124);
  }
  if (StopSignal == 0 || BreakAsked) return;
  BreakAsked = true;
  RequestBreak(128 + StopSignal);
}

VirtualTime NoMoreInput(VirtualTime now) {
  PollStopSignal(now);
  return NeverTime;
}
}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnStopSignal;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

void DefaultStopSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
}

int NotedStopSignal() { return StopSignal; }

bool HeadlessStopArrived() { return StopSignal != 0 || WatchdogFired != 0; }

bool OpenHeadlessHost(HostInterface& host) {
  host = HostInterface{};
  host.name = "headless";
  host.Poll = PollStopSignal;
  host.pollInterval = HeadlessPollInterval;
  host.WaitForInput = NoMoreInput;
  InstallStopSignals();
  return true;
}

void StartHeadlessWatchdog(double seconds) {
  std::snprintf(WatchdogLine, sizeof WatchdogLine,
                "PC_TIMEOUT: no end after %g seconds of real time\n", seconds);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnWatchdog;
  sigaction(SIGALRM, &action, nullptr);
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  setitimer(ITIMER_REAL, &timer, nullptr);
}
