/*
 * Runs a fuzz body on a freshly powered-on PC and turns the program's end into a return value.
 * FuzzRun powers on, marks ProgramEnd and calls the body; an exit reaches ReturnToHarness through
 * PowerOffHook and jumps back to that mark. FuzzExpectEnd then judges the code together with the
 * text gathered in FuzzOutput.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "hosts/common/run_pipeline.h"
#include "machine/internal.h"

std::string FuzzOutput;
uint32_t FuzzAudioRate = 0;

namespace {
std::jmp_buf ProgramEnd;
bool Ready = false;

// The added 1 keeps exit code 0 apart from setjmp's direct return of 0; FuzzRun takes it off
// again.
[[noreturn]] void ReturnToHarness(int exitCode) { std::longjmp(ProgramEnd, exitCode + 1); }

void KeepOutput(const char* text, size_t length) { FuzzOutput.append(text, length); }
VirtualTime NoMoreInput(VirtualTime) { return UINT64_MAX; }
void DropSamples(const int16_t*, size_t) {}

// One folder per fuzzing process, the current directory from then on.
void EnterFuzzFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zanbrel-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) std::abort();
  std::filesystem::current_path(pattern);
}
}  // namespace

void FuzzPowerOn(uint32_t heapBytes) {
  // Once per process: later inputs share the folder, and files stay there until overwritten.
  if (!Ready) {
    EnterFuzzFolder();
    PowerOffHook = ReturnToHarness;
    Ready = true;
  }
  RunPlan plan;
  plan.programName = "fuzz";
  plan.machine.heap = heapBytes;
  plan.machine.clockSet = true;
  // Twelve hours in hundredths of a second, the same for each input so that a finding can be
  // repeated.
  plan.machine.clockHundredths = 12 * 360000;
  HostInterface host;
  host.name = "fuzz";
  host.WaitForInput = NoMoreInput;
  host.StandardOutput = KeepOutput;
  host.audioRate = FuzzAudioRate;
  host.AudioSamples = DropSamples;
  FuzzOutput.clear();
  static char name[] = "fuzz";
  static char* arguments[] = {name, nullptr};
  PowerOnPlanned(host, std::move(plan), 1, arguments);
}

void FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (!file) FuzzFail(std::string("cannot write ") + name);
  // Empty input still leaves an empty file.
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

int FuzzRun(void (*body)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  FuzzPowerOn();
  // The body's frames are left behind by the jump; the PC is powered on afresh next time.
  const int end = setjmp(ProgramEnd);
  if (end != 0) return end - 1;
  body(data, size);
  return -1;
}

void FuzzFail(const std::string& reason) {
  std::fprintf(stderr, "fuzz finding: %s\n", reason.c_str());
  std::fflush(stderr);
  std::abort();
}

void FuzzExpectEnd(int end, std::initializer_list<int> allowed, const char* fileName) {
  if (end < 0) return;
  bool known = false;
  for (int code : allowed) known = known || code == end;
  if (!known) FuzzFail("unexpected exit code " + std::to_string(end) + ", output: " + FuzzOutput);
  // For example, end 2 with "Runtime error 2" in the output also needs "file " and the name there;
  // an allowed code without that text passes.
  const std::string runtimeError = "Runtime error " + std::to_string(end);
  if (FuzzOutput.find(runtimeError) != std::string::npos &&
      FuzzOutput.find(std::string("file ") + fileName) == std::string::npos)
    FuzzFail("run-time error without the file name: " + FuzzOutput);
}
