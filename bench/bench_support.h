// What the benchmarks that run the built programs as children share: a fresh copy of the game's
// files in a folder of their own, the child's settings, and a child run measured for its time
// and its peak memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// How a child ended and what it took.
struct ChildRun {
  int exitCode = -1;
  double wallSeconds = 0, cpuSeconds = 0;
  long peakKilobytes = 0;
};

// A new folder in the temporary folder, named `stem` and a unique ending; empty if none could be
// made.
std::string MadeFolder(const char* stem);

// A new folder "zanbrel-bench-…" holding a copy of the game's files; empty if none could be made.
std::string FreshGameFolder();

// Sets, in this (child) process, each setting "NAME=VALUE"; a setting "NAME" alone unsets NAME.
// PC_JOURNAL is off unless a setting names it.
void ApplySettings(const std::vector<std::string>& settings);

// The exit code of a child from its wait status: a killed one's is 128 and its signal.
int ExitCodeOf(int status);

// Waits for `child`, started at `start`, and measures its run.
ChildRun AwaitChild(pid_t child, std::chrono::steady_clock::time_point start);

// Runs `program` in `folder` with `settings` applied and its standard output thrown away (its
// errors too when `quietErrors`), and measures its time and memory.
ChildRun RunChild(const std::string& program, const std::string& folder, const std::vector<std::string>& settings,
                  const std::vector<std::string>& arguments = {}, bool quietErrors = false);
