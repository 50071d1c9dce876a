// The headless host: no window; input from the script, output to captures. SIGINT and SIGTERM
// end the program through its exit chain, as Ctrl+C does in a terminal: the signal is noted,
// and the next poll of the machine asks for the break (exit status 130 or 143).
#include <signal.h>
#include <unistd.h>

#include "hosts/hosts.h"
#include "machine/seam.h"

namespace {
volatile sig_atomic_t StopSignal = 0;
volatile sig_atomic_t SignalsArrived = 0;
bool BreakAsked = false;

// A program that has not ended after three signals (a fault of the program) is ended at once.
void OnStopSignal(int signal) {
  StopSignal = signal;
  SignalsArrived = SignalsArrived + 1;
  if (SignalsArrived >= 3) _exit(128 + signal);
}

void InstallStopSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void PollStopSignal(VirtualTime) {
  if (StopSignal == 0 || BreakAsked) return;
  BreakAsked = true;
  RequestBreak(128 + StopSignal);
}

VirtualTime NoMoreInput(VirtualTime now) {
  PollStopSignal(now);
  return NeverTime;
}
}  // namespace

bool OpenHeadlessHost(HostInterface& host) {
  host = HostInterface{};
  host.name = "headless";
  host.Poll = PollStopSignal;
  host.WaitForInput = NoMoreInput;
  InstallStopSignals();
  return true;
}
