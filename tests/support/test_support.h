// Helpers shared by the tests of every layer.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Powers the virtual PC on inside the test process with a silent host that gives no input
// (keys are queued with QueueKeyEvent), a fixed clock (12:00:00.00) and `heapBytes` of heap.
void StartTestMachine(uint32_t heapBytes = 400 * 1024);
// The settings StartTestMachine powers the PC on with, for tests that power it on again.
struct MachineSettings;
MachineSettings TestMachineSettings(uint32_t heapBytes = 400 * 1024);

// A fresh empty folder under the system's temporary folder (zanbrel-test-XXXXXX), removed with
// everything in it when the TempFolder goes out of scope.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path;
};
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The bytes of a regular file (through links); empty for anything else.
std::string ReadFileBytes(const std::string& path);
// The work files in `folder` by name (those ending in ".$$$", as the programs name theirs): a
// run that left none leaves this empty.
std::set<std::string> WorkFilesIn(const std::string& folder);
// A description as the name of a parameterised test: letters and digits, the rest '_'.
std::string TestNameOf(const std::string& what);
// Whether `text` is a decimal number with digits before its point and exactly `decimals` after.
bool IsDecimalNumber(const std::string& text, size_t decimals);
// The factor in a Go.Bat as the speed utility writes it ("@Echo Off", "Zanbrel.Exe 1.02", each
// line ended with CR LF), or "" for any other text.
std::string BatchFileFactor(const std::string& text);

// Copies every file of the built game folder into `folder`.
void CopyGameFolder(const std::string& folder);

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // the program's standard output (and standard error)
};
// Runs a built program ("Zanbrel", "speedset" or a test program) headless in `folder`, with
// the script text (may be empty), command-line arguments and extra PC_ settings.
ProgramRun RunHeadless(const std::string& program, const std::string& folder,
                       const std::string& script, const std::vector<std::string>& arguments = {},
                       const std::map<std::string, std::string>& environment = {});

// The same, started and left running: FinishHeadless waits for its end.
struct StartedProgram {
  int pid = -1;
  std::string outputPath, scriptPath;
};
// How the program's process is held: the largest file it may write (0: no limit), and whether
// SIGXFSZ is ignored so that a write past it fails as on a full disk; its standard output
// closed, written to a file of the test's choice (`/dev/full`) or to a pipe that nobody reads
// (the output then holds standard error only); the user and group it runs as (0: the
// test's own; only a test run by root can give others) and its umask (-1: the test's own); a
// command that runs it (`strace -f …`: the program's path and arguments follow its words).
struct ProcessLimits {
  uint64_t fileSize = 0;
  bool fileSizeSignalIgnored = true;
  bool outputClosed = false;
  std::string outputTo;
  bool outputUnread = false;
  unsigned user = 0, group = 0;
  int umask = -1;
  std::vector<std::string> runner;
};
StartedProgram StartHeadless(const std::string& program, const std::string& folder,
                             const std::string& script, const std::vector<std::string>& arguments = {},
                             const std::map<std::string, std::string>& environment = {},
                             const ProcessLimits& limits = {});
ProgramRun FinishHeadless(StartedProgram& started);
