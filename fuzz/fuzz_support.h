// The frame of every fuzz target: a fresh virtual PC for each input, in a private current
// folder, with the program's ends (Halt, run-time errors, FatalError) brought back to the
// target through PowerOffHook instead of ending the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

// Powers the PC on with a silent host that gives no input and a fixed clock; standard output
// is kept in FuzzOutput. Called by FuzzRun before the body.
void FuzzPowerOn(uint32_t heapBytes = 400 * 1024);
// The host's sound output rate at power-on (0: none), so that the mixer renders.
extern uint32_t FuzzAudioRate;
// What the program wrote to standard output since the last power-on.
extern std::string FuzzOutput;

// Writes the bytes as a file of the fuzz folder (the PC's current directory).
void FuzzWriteFile(const char* name, const uint8_t* data, size_t size);

// Powers the PC on and runs the body. Returns -1 when the body returned, else the exit code
// the program ended with.
int FuzzRun(void (*body)(const uint8_t*, size_t), const uint8_t* data, size_t size);

// A finding: prints the reason and aborts, so that libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const std::string& reason);
// The end was an orderly one: the body returned, or the exit code is one of `allowed`. A
// run-time error (exit code 2 to 255 written as "Runtime error N") must name `fileName`.
void FuzzExpectEnd(int end, std::initializer_list<int> allowed, const char* fileName);
