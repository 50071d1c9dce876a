#include "hosts/common/pace.h"

#include <ctime>

namespace {
// How far virtual time may trail its schedule before the lag is forgotten: the frame being
// caught up on, and 20 ms more.
constexpr VirtualTime BehindTolerance = FramePeriod + 20 * Milliseconds;

uint64_t WallBase = 0;  // wall nanoseconds that correspond to VirtualBase
VirtualTime VirtualBase = 0;

VirtualTime WaitedFor = 0;  // the PC trails the wall clock on purpose until this virtual time

VirtualTime SleepUntil(uint64_t wall, VirtualTime now) {
  SleepUntilWall(wall);
  return now;
}
PaceWaiter Waiter = SleepUntil;
}  // namespace

void SleepUntilWall(uint64_t wall) {
  const timespec until{static_cast<time_t>(wall / 1000000000ull), static_cast<long>(wall % 1000000000ull)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

VirtualTime NextRetrace(VirtualTime now) { return (now / FramePeriod + 1) * FramePeriod; }

uint64_t WallNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

VirtualTime PacedTime(uint64_t wall, VirtualTime now) {
  const VirtualTime paced = wall > WallBase ? VirtualBase + (wall - WallBase) : VirtualBase;
  return paced > now ? paced : now;
}

uint64_t PacedWall(VirtualTime t) { return WallBase + (t - VirtualBase); }

void SetPaceWaiter(PaceWaiter waiter) { Waiter = waiter != nullptr ? waiter : SleepUntil; }

void StartPacing(VirtualTime now) {
  WallBase = WallNanoseconds();
  VirtualBase = now;
  WaitedFor = now;
}

void KeepPace(VirtualTime now) {
  const uint64_t wall = WallNanoseconds() - WallBase;
  const VirtualTime elapsed = now - VirtualBase;
  if (wall > elapsed + BehindTolerance && now >= WaitedFor) {
    WallBase += wall - elapsed;  // the process was stopped: do not race to catch up
    return;
  }
  if (elapsed < wall) return;  // catching up on the frame under way
  WaitedFor = Waiter(PacedWall(NextRetrace(now)), now);
}
