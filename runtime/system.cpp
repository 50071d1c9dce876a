/*
 * Ends the program and keeps its command line. Normal ends, run-time errors and breaks all go
 * through Halt, which runs the exit procedures before DOS terminates the program. RunError first
 * writes its message to the console and standard output.
 */
#include "runtime/system.h"

#include <vector>

#include "machine/cpu.h"
#include "machine/dos/dos.h"
#include "runtime/console.h"

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;

namespace {
std::vector<std::string> Arguments;

// Ctrl+C, a closed window or a stop signal: end through the exit chain.
void BreakHandler(Registers&) { Halt(PendingBreakCode()); }
}  // namespace

void Halt(int code) {
  ExitCode = code;
  while (ExitProc) {
    ExitProcedure step = ExitProc;
    // Cleared before the call, so a step can install the next one, and a step that itself calls
    // Halt goes on with the rest instead of running again.
    ExitProc = nullptr;
    step();
  }
  // Passes the global, not the parameter, so an exit step can change the final code.
  DosTerminate(ExitCode);
}

const char* RunErrorReason(int code) {
  switch (code) {
    case ErrorFileNotFound: return "file not found";
    case ErrorPathNotFound: return "path not found";
    case ErrorTooManyFiles: return "too many open files";
    case ErrorAccessDenied: return "file access denied";
    case ErrorInvalidHandle: return "invalid file handle";
    case ErrorReadPastEnd: return "read past the end of the file";
    case ErrorWriteFailed: return "disk write error";
    case ErrorFileNotOpen: return "file not open";
    case ErrorHeapOverflow: return "heap overflow";
    case ErrorInvalidPointer: return "invalid pointer operation";
    case 29: return "disk write error";
    case 30: return "disk read error";
    default: return "run-time error";
  }
}

void RunError(int code, const std::string& fileName) {
  std::string message = "Runtime error " + std::to_string(code) + ": " + RunErrorReason(code);
  if (!fileName.empty()) message += ", file " + fileName;
  WriteLine(message);
  Halt(code);
}

// The first argument is the program itself and is not counted; ParamStr(0) returns it.
int ParamCount() { return Arguments.empty() ? 0 : static_cast<int>(Arguments.size()) - 1; }

std::string ParamStr(int index) {
  return index >= 0 && index < static_cast<int>(Arguments.size()) ? Arguments[index] : "";
}

void SetCommandLine(int count, char** arguments) {
  Arguments.assign(arguments, arguments + count);
  ExitProc = nullptr;
  ExitCode = 0;
  SetInterruptVector(0x23, NativeAddress(BreakHandler));
}
