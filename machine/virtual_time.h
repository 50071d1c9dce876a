// Virtual time: nanoseconds since the PC was powered on. Everything that runs by time in the
// PC (devices, BIOS, hosts' frames and key events) is measured in it.
#pragma once
#include <cstdint>

using VirtualTime = uint64_t;

constexpr VirtualTime Microseconds = 1000;
constexpr VirtualTime Milliseconds = 1000 * Microseconds;
constexpr VirtualTime Seconds = 1000 * Milliseconds;
constexpr VirtualTime NeverTime = UINT64_MAX;
