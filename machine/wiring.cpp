// The wiring of the PC: powers it on and off, and delivers what comes due. Every charged call
// of the machine ends here: the host is polled about every millisecond of virtual time, due
// events run in time order, raised interrupt lines go to their vectors, and a host's break
// request reaches the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/bios/bios.h"
#include "machine/cpu.h"
#include "machine/dos/heap.h"
#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/internal.h"
#include "machine/memory.h"
#include "machine/settings.h"
#include "os/values.h"
#include "os/work_file.h"

HostInterface Host;
MachineSettings Settings;
uint64_t MachineActivity = 0;
void (*PowerOffHook)(int exitCode) = nullptr;

namespace {
// MachineActivity while the BIOS's key wait has done nothing but wait (0 outside the wait).
uint64_t QuietActivity = 0;
constexpr int FaultExitCode = 126;
constexpr int NoInputExitCode = 124;
constexpr uint64_t HundredthsPerDay = 8640000;

bool Delivering = false;
bool PoweringOff = false;
bool OutputLost = false;
VirtualTime NextPoll = 0;

void IgnoreInterrupt(Registers&) {}

void PollHost() {
  const VirtualTime now = MachineTime();
  if (now < NextPoll) return;
  NextPoll = now + (Host.pollInterval > 0 ? Host.pollInterval : Milliseconds);
  if (Host.Poll) Host.Poll(now);
}

void RunDueEvents() {
  VirtualTime due;
  EventHandler handler;
  while (TakeDueEvent(MachineTime(), due, handler)) {
    handler(due);
    DeliverPendingInterrupts();
  }
  DeliverPendingInterrupts();
}
}  // namespace

VirtualTime NextHostPollTime() { return NextPoll; }

void ChargeCost(CostItem item, uint32_t count) {
  ++MachineActivity;
  AddCost(item, count);
  DeliverDueEvents();
}

void ChargeMemoryWrite(const void* destination, uint32_t count) {
  const uint8_t* at = static_cast<const uint8_t*>(destination);
  // Video memory: from the graphics segment to the end of colour text memory.
  const bool video = at >= RealPointer(GraphicsSegment, 0) && at < RealPointer(TextSegment, 0) + 0x8000;
  ChargeCost(video ? CostItem::VideoMemoryWrite : CostItem::MemoryMove, count);
}

VirtualTime DeliveryDeadline = 0;

void LowerDeliveryDeadline(VirtualTime due) {
  if (due < DeliveryDeadline) DeliveryDeadline = due;
}

namespace {
// Nothing to deliver before the next event or poll, unless a line, a pause or a break waits.
void FindDeliveryDeadline() {
  const VirtualTime next = NextEventTime();
  DeliveryDeadline = InterruptLinesRaised() || PausedByKey() || BreakRequested() ? 0 : next < NextPoll ? next : NextPoll;
}
}  // namespace

void DeliverWhatIsDue() {
  if (Delivering || InInterruptHandler()) return;
  const VirtualTime now = MachineTime();
  if (now < NextPoll && now < NextEventTime() && !InterruptLinesRaised()) {  // nothing due
    HoldWhilePaused();
    DeliverBreakRequest();
    FindDeliveryDeadline();
    return;
  }
  Delivering = true;
  PollHost();
  RunDueEvents();
  Delivering = false;
  HoldWhilePaused();
  DeliverBreakRequest();
  FindDeliveryDeadline();
}

void PassTime(VirtualTime length) {
  const VirtualTime target = MachineTime() + length;
  ++MachineActivity;
  if (Delivering || InInterruptHandler()) {  // inside a handler time passes without delivery
    SetClock(target);
    return;
  }
  for (;;) {
    VirtualTime next = NextEventTime();
    if (next > target) break;
    if (next > MachineTime()) SetClock(next);
    DeliverDueEvents();
  }
  SetClock(target);
  DeliverDueEvents();
}

void ScheduleHostEvent(VirtualTime due, TimeHandler handler) { ScheduleEvent(due, handler); }

void ScheduleHostEventInPlace(uint64_t place, VirtualTime due, TimeHandler handler) {
  ScheduleEventInPlace(place, due, handler);
}

void PowerOn(const HostInterface& host, const MachineSettings& settings) {
  Settings = settings;
  std::memset(Memory, 0, sizeof Memory);
  ResetCpu();
  ResetPorts();
  ClearEvents();
  Host = host;
  PoweringOff = false;
  OutputLost = false;
  Delivering = false;
  NextPoll = 0;
  DeliverAtNextCall();
  MachineActivity = 0;
  QuietActivity = 0;
  ResetClock(Settings.cpu);
  const FarPointer ignore = NativeAddress(IgnoreInterrupt);
  for (int vector = 0; vector < 256; ++vector) SetInterruptVector(static_cast<uint8_t>(vector), ignore);
  ResetDos();
  ResetBiosTimer(static_cast<uint32_t>(static_cast<uint64_t>(Settings.clockHundredths) * TicksPerDay / HundredthsPerDay));
  ResetPic();
  ResetPit();
  ResetSystemPort();
  ResetKeyboardController();
  ResetBiosKeyboard();
  ResetVga(Settings.video);
  ResetBiosVideo();
  HeapReset(Settings.heap);
  ResetSoundBlaster();
  ResetMixer();
}

void PowerOff(int exitCode) {
  if (!PoweringOff) {
    PoweringOff = true;
    StopMixer();
    CloseAllFiles();
    if (Host.Stop) Host.Stop(exitCode);
  }
  if (OutputLost) exitCode = OutputLostStatus;
  std::fflush(stdout);
  if (PowerOffHook) PowerOffHook(exitCode);
  std::exit(exitCode);
}

void ReportOutputLost(const char* setting, const std::string& path, int error) {
  if (!OutputLost)
    std::fprintf(stderr, "%s: cannot write %s: %s\n", setting, ShownValue(path).c_str(), WorkFileReason(error));
  OutputLost = true;
  RequestBreak(OutputLostStatus);
}

void MachineFault(const char* message) {
  std::fprintf(stderr, "machine fault: %s\n", message);
  PowerOff(FaultExitCode);
}

void EndForLackOfInput() {
  RequestBreak(NoInputExitCode);
  DeliverBreakRequest();
  PowerOff(NoInputExitCode);
}

// Quiet while the key wait's own doings are all that happened since it began: anything the
// program could see (an interrupt delivered) moves MachineActivity past it.
VirtualTime QuietUntil() {
  if (MachineActivity != QuietActivity || KeyboardSending() || InterruptLinesRaised() || BreakRequested())
    return MachineTime();
  return NextWakingEventTime();
}

bool HeldByPauseKey() { return PausedByKey(); }

namespace {
// Passes time in the key wait: it stays quiet while nothing but this passing moves
// MachineActivity (PassTime counts itself once).
void PassTimeWaitingForKey(VirtualTime length) {
  QuietActivity = MachineActivity + 1;
  PassTime(length);
  QuietActivity = 0;
}
}  // namespace

void WaitForKeyboardInput() {
  EnableInterrupts();  // the BIOS waits with interrupts on
  ++MachineActivity;
  QuietActivity = MachineActivity;
  // A stop is taken here too, whether or not time passes in the wait.
  if (Host.Poll) Host.Poll(MachineTime());
  DeliverBreakRequest();
  if (KeyboardInputPending()) {
    const VirtualTime next = NextEventTime();
    PassTimeWaitingForKey(next > MachineTime() ? next - MachineTime() : 0);
    return;
  }
  const VirtualTime when = Host.WaitForInput ? Host.WaitForInput(MachineTime()) : NeverTime;
  if (when == NeverTime) EndForLackOfInput();
  const VirtualTime now = MachineTime();
  const VirtualTime next = NextEventTime();
  VirtualTime target = when < next ? when : next;
  if (target < now) target = now;
  PassTimeWaitingForKey(target - now);
}
