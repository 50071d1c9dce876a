#include "hosts/common/pace.h"

#include <ctime>

namespace {
constexpr VirtualTime AheadTolerance = 1 * Milliseconds;
constexpr VirtualTime BehindTolerance = 20 * Milliseconds;

uint64_t WallBase = 0;  // wall nanoseconds that correspond to VirtualBase
VirtualTime VirtualBase = 0;

uint64_t WallNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void SleepNanoseconds(uint64_t length) {
  timespec request{static_cast<time_t>(length / 1000000000ull),
                   static_cast<long>(length % 1000000000ull)};
  while (nanosleep(&request, &request) != 0) {
  }
}
}  // namespace

void StartPacing(VirtualTime now) {
  WallBase = WallNanoseconds();
  VirtualBase = now;
}

void KeepPace(VirtualTime now) {
  const uint64_t wall = WallNanoseconds() - WallBase;
  const VirtualTime elapsed = now - VirtualBase;
  if (elapsed > wall + AheadTolerance) {
    SleepNanoseconds(elapsed - wall);
  } else if (wall > elapsed + BehindTolerance) {
    WallBase += wall - elapsed;  // the process was stopped: do not race to catch up
  }
}
