// What the machine asks of a host (sdl, terminal, headless). The host fills a HostInterface
// and hands it to PowerOn; the machine calls it from its one thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/clock.h"

struct HostInterface {
  const char* name = "none";
  // Keep virtual time in step with the wall clock (sleeping when ahead).
  bool realtime = false;
  // Called at the start of every vertical retrace, with the picture complete in memory.
  void (*FrameReady)(VirtualTime now) = nullptr;
  // Called often (about every millisecond of virtual time): poll host input and queue it with
  // QueueKeyEvent at `now` or later.
  void (*Poll)(VirtualTime now) = nullptr;
  // The program waits for a key, the BIOS buffer is empty and nothing is scheduled. Return the
  // virtual time at which input may arrive (after queueing it), or UINT64_MAX when no input
  // will ever come (the machine then ends the program with exit status 124).
  VirtualTime (*WaitForInput)(VirtualTime now) = nullptr;
  // Bytes the program wrote to standard output.
  void (*StandardOutput)(const char* text, size_t length) = nullptr;
  // The program ends: restore what the host changed, write what it captured.
  void (*Stop)(int exitCode) = nullptr;
  // Sound: the rate the host plays at (0 when it plays none), and where mixed samples go.
  uint32_t audioRate = 0;
  void (*AudioSamples)(const int16_t* samples, size_t count) = nullptr;
};

extern HostInterface Host;
