// The speed test: times the workload, forms the delay factor and writes the batch file that
// starts the game with it.
#pragma once
#include <string>

#include "common/real48.h"

extern Real48 DelayFactor;  // 7.1 divided by the measured seconds

// 7.1 seconds: the workload's time on the PC the game's pacing was set on.
constexpr Real48 ReferenceSeconds = {{0x83, 0x33, 0x33, 0x33, 0x33, 0x63}};
constexpr const char* BatchFileName = "Go.Bat";

// The stopwatch's reading in seconds. A span within the clock's resolution reads 0.0; it is
// taken as 0.1 s, the resolution, so the factor is never formed by dividing by zero.
Real48 MeasuredSeconds();
Real48 DelayFactorFor(Real48 seconds);
// "@Echo Off", then the line that starts the game with the factor; CR LF after each.
std::string BatchFileText(Real48 factor);

// The timed span: draws the numbers, builds the tree, prints it through the current console
// window and frees it, between StartStopwatch and StopStopwatch.
void RunWorkload();
// Replaces Go.Bat whole: a failed write leaves the old file as it was.
void WriteBatchFile(Real48 factor);
