/*
 * Powers the machine on and off, and holds the break requests and the keyboard wait that can end a
 * program. PowerOn clears memory and events, then resets the processor, clock and devices in a
 * fixed order. A break is first recorded by RequestBreak and later delivered through interrupt
 * 23h, where a program may put its own handler. Endings handled here lead to PowerOff, which stops
 * the host once and leaves through the hook or the process exit.
 */
#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "machine/clock.h"
#include "machine/cpu.h"
#include "machine/events.h"
#include "machine/heap.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/mixer.h"
#include "machine/pit.h"
#include "machine/settings.h"
#include "machine/soundblaster.h"
#include "machine/vga.h"
#include "machine/work_file.h"

HostInterface Host;
void (*PowerOffHook)(int exitCode) = nullptr;

void ResetCpu();
void ResetPorts();
void ClearEvents();
void ResetClock(bool paced);
void ResetPic();
void ResetPit(uint32_t ticksAtPowerOn);
void ResetKeyboard();
void ResetVga(VideoAdapter adapter);
void CloseAllFiles();
bool InInterruptHandler();

namespace {
int BreakCode = 0;
bool BreakPending = false;
bool BreakTaken = false;
bool PoweringOff = false;
bool OutputLost = false;

void IgnoreInterrupt(Registers&) {}

// DOS's own Ctrl-Break handler: ends the program at once. The runtime replaces it with one
// that runs the program's exit chain.
void DefaultBreakHandler(Registers&) { PowerOff(BreakCode); }

// int 1Ah 00h: the tick count in CX:DX, the midnight flag in AL (cleared by reading).
void TimeOfDayService(Registers& r) {
  if (HighByte(r.ax) != 0) return;
  const uint32_t low = LinearAddress({BiosDataSegment, BiosTickCountLow});
  r.dx = PeekWord(low);
  r.cx = PeekWord(low + 2);
  uint8_t& flag = Memory[LinearAddress({BiosDataSegment, BiosMidnightFlag})];
  r.ax = flag;
  flag = 0;
}

// Counts from local midnight in whole seconds: 12:00:00 gives 4320000.
uint32_t LocalTimeHundredths() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}
}  // namespace

void PowerOn(const HostInterface& host) {
  std::memset(Memory, 0, sizeof Memory);
  ResetCpu();
  ResetPorts();
  ClearEvents();
  Host = host;
  BreakPending = BreakTaken = PoweringOff = OutputLost = false;
  ResetClock(host.realtime || Settings.realtime);
  const FarPointer ignore = NativeAddress(IgnoreInterrupt);
  // Fills the whole table first, so the vectors set below and by the later resets must come after
  // it.
  for (int vector = 0; vector < 256; ++vector) SetInterruptVector(static_cast<uint8_t>(vector), ignore);
  SetInterruptVector(0x23, NativeAddress(DefaultBreakHandler));
  SetInterruptVector(0x1A, NativeAddress(TimeOfDayService));
  const uint32_t hundredths = Settings.clockSet ? Settings.clockHundredths : LocalTimeHundredths();
  ResetPic();
  // Scales hundredths of a day to timer ticks, noon giving half of TicksPerDay; the product needs
  // 64 bits.
  ResetPit(static_cast<uint32_t>(static_cast<uint64_t>(hundredths) * TicksPerDay / 8640000));
  ResetKeyboard();
  ResetVga(Settings.video);
  HeapReset(Settings.heap);
  ResetSoundBlaster();
  ResetMixer();
}

void PowerOff(int exitCode) {
  // A call made during the shutdown skips these steps and goes straight to the exit.
  if (!PoweringOff) {
    PoweringOff = true;
    StopMixer();
    CloseAllFiles();
    if (Host.Stop) Host.Stop(exitCode);
  }
  // Tested after the shutdown steps, so a loss reported during them still sets the status.
  if (OutputLost) exitCode = OutputLostStatus;
  std::fflush(stdout);
  if (PowerOffHook) PowerOffHook(exitCode);
  std::exit(exitCode);
}

// Prints the first loss and stays silent on later ones.
void ReportOutputLost(const char* setting, const std::string& path, int error) {
  if (!OutputLost)
    std::fprintf(stderr, "%s: cannot write %s: %s\n", setting, ShownValue(path).c_str(), WorkFileReason(error));
  OutputLost = true;
  RequestBreak(OutputLostStatus);
}

void MachineFault(const char* message) {
  std::fprintf(stderr, "machine fault: %s\n", message);
  PowerOff(126);
}

void RequestBreak(int exitCode) {
  // The first request wins, and its exit code stands until the next power-on.
  if (BreakPending || BreakTaken) return;
  BreakCode = exitCode;
  BreakPending = true;
}

int PendingBreakCode() { return BreakCode; }

void DeliverBreakRequest() {
  // Inside an interrupt handler the request stays pending for a later call.
  if (!BreakPending || InInterruptHandler()) return;
  BreakPending = false;
  // Set before the handler runs, so calls it makes cannot deliver the break again.
  BreakTaken = true;
  Registers registers;
  CallFar(GetInterruptVector(0x23), registers);
}

void WaitForKeyboardInput() {
  EnableInterrupts();  // the BIOS waits with interrupts on
  // A stop is taken here too, whether or not time passes in the wait.
  if (Host.Poll) Host.Poll(MachineTime());
  DeliverBreakRequest();
  if (KeyboardInputPending()) {
    const VirtualTime next = NextEventTime();
    // Moves to the next event, or by nothing if it is already due; the unsigned difference would
    // wrap otherwise.
    PassTime(next > MachineTime() ? next - MachineTime() : 0);
    return;
  }
  const VirtualTime when = Host.WaitForInput ? Host.WaitForInput(MachineTime()) : UINT64_MAX;
  if (when == UINT64_MAX) {
    RequestBreak(124);
    DeliverBreakRequest();
    // Reached when the break handler returns or an earlier break was already taken.
    PowerOff(124);
  }
  const VirtualTime now = MachineTime();
  const VirtualTime next = NextEventTime();
  // Stops at the earlier time, so events due before the input are not jumped over; the caller
  // loops until a key is stored.
  VirtualTime target = when < next ? when : next;
  if (target < now) target = now;
  PassTime(target - now);
}
