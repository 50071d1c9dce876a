// The language runtime's core: exit chain, Halt, run-time errors, command line.
#pragma once
#include <cstdint>
#include <string>

// The exit chain. A unit that needs an exit step remembers ExitProc and sets it to its own
// step; the step first puts the remembered link back. Halt runs the chain newest first.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
extern int ExitCode;

// Runs the exit chain, then ends the program with the code. Does not return.
[[noreturn]] void Halt(int code);

// Run-time errors. Writes "Runtime error N: reason" (and ", file NAME" where there is one) to
// standard output, runs the exit chain and ends the program with exit code N.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorInvalidHandle = 6;
constexpr int ErrorFileNotOpen = 103;
constexpr int ErrorReadPastEnd = 100;
constexpr int ErrorWriteFailed = 101;
constexpr int ErrorHeapOverflow = 203;
constexpr int ErrorInvalidPointer = 204;
[[noreturn]] void RunError(int code, const std::string& fileName = "");
// The plain reason for an error number ("file not found", ...).
const char* RunErrorReason(int code);

// The command line of the program (parameter 0 is the program name).
int ParamCount();
std::string ParamStr(int index);
// Set by the launcher.
void SetCommandLine(int count, char** arguments);
