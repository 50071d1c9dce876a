/*
 * Prepares the environment of the test process during static initialisation, powers the virtual PC
 * on inside that process, and runs built programs as headless children whose output comes back as
 * text. A child run goes through two calls: StartHeadless writes the script to a temporary file,
 * builds one shell command and forks, and FinishHeadless waits, collects the output and deletes
 * the temporary files. The StartedProgram passed between them carries the process id and both
 * paths, so a run that is started must also be finished. The remaining functions are small helpers
 * for files, folders and text.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "hosts/common/run_pipeline.h"
#include "hosts/hosts.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "runtime/system.h"

namespace {
// The suite's runs keep no journal of a game, so that nothing of the suite's goes into the
// player's state folder and no run resumes another's game: a test of the journal asks for one,
// with a state folder of its own.
const bool JournalsOff = setenv("PC_JOURNAL", "off", 0) == 0;

// Under CI (CI set in the environment) a skipped test fails its run: a green CI means that
// every test ran.
struct SkipsFailUnderCi : ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    // Only the presence of CI counts, so an empty value also turns a skip into a failure.
    if (!result.skipped() || !std::getenv("CI")) return;
    std::printf("[  FAILED  ] a test may not be skipped under CI: %s\n", result.message());
    // _Exit need not flush stdio buffers, so without this the message could be lost.
    std::fflush(stdout);
    std::_Exit(1);
  }
};
// Initialised for its side effect. The listener list takes ownership of the new object, so nothing
// here deletes it.
const bool SkipsWatched = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailUnderCi);
  return true;
}();
// No test, nor a program a test runs, reads or writes the player's own settings file: its
// folder is one that is not there (a test of the file sets its own).
const bool SettingsKeptAway = [] {
  const char* temporary = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp, which keeps the path absolute whatever
  // folder a program later runs in.
  const std::string folder = std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/zanbrel-no-settings";
  // The last argument of 1 replaces a value already set, unlike the journal setting above, which
  // leaves one in place. Child processes inherit the result.
  return setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
}();
}  // namespace

MachineSettings TestMachineSettings(uint32_t heapBytes) {
  MachineSettings settings;
  settings.heap = heapBytes;
  settings.clockSet = true;
  // An hour is 60 * 60 * 100 = 360000 hundredths, so noon is 4320000.
  settings.clockHundredths = 12 * 360000;
  return settings;
}

void StartTestMachine(uint32_t heapBytes) {
  HostInterface host;
  OpenHeadlessHost(host);
  RunPlan plan;
  plan.programName = "test";
  plan.machine = TestMachineSettings(heapBytes);
  // Static storage keeps the argument strings and their array valid after this function returns.
  static char name[] = "test";
  static char* arguments[] = {name, nullptr};
  PowerOnPlanned(host, std::move(plan), 1, arguments);
}

TempFolder::TempFolder() {
  path = (std::filesystem::temp_directory_path() / "zanbrel-test-XXXXXX").string();
  // mkdtemp replaces the X's inside path itself, so path then names the real folder.
  if (!mkdtemp(path.data())) std::abort();
}

TempFolder::~TempFolder() {
  // A moved-from TempFolder has an empty path and removes nothing.
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The explicit clear matters: a moved-from string has no promised content, and a leftover path
// would let two destructors remove the same folder.
TempFolder::TempFolder(TempFolder&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

std::set<std::string> WorkFilesIn(const std::string& folder) {
  const std::string suffix = ".$$$";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than the suffix, so a file called just ".$$$" is not counted.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.insert(name);
  }
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return "";  // a FIFO would block
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string TestNameOf(const std::string& what) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative char values. Different
  // descriptions can give the same name: "a-b" and "a b" both become "a_b".
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

bool IsDecimalNumber(const std::string& text, size_t decimals) {
  const size_t point = text.find('.');
  // For "1.02" the point is at 1 and 4 - 1 - 1 leaves 2 decimals. A point at 0 means no digit
  // stands before it.
  if (point == 0 || point == std::string::npos || text.size() - point - 1 != decimals) return false;
  // Only the first point is exempt, so a second one fails as a non-digit.
  for (size_t i = 0; i < text.size(); ++i)
    if (i != point && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

std::string BatchFileFactor(const std::string& text) {
  const std::string start = "@Echo Off\r\nZanbrel.Exe ", end = "\r\n";
  // The length test comes first so that start and end cannot overlap and at least one character is
  // left between them.
  if (text.size() <= start.size() + end.size() || text.compare(0, start.size(), start) != 0 ||
      text.compare(text.size() - end.size(), end.size(), end) != 0)
    return "";
  const std::string factor = text.substr(start.size(), text.size() - start.size() - end.size());
  return IsDecimalNumber(factor, 2) ? factor : "";
}

void CopyGameFolder(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(ZANBREL_GAME_DIR))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
}

namespace {
// Makes one word for the shell. A single quote inside closes the quoting, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

namespace {
std::string NewTempFile(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkstemp creates the file as well as naming it. The descriptor is closed at once, but the file
  // stays and keeps the name taken.
  int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) std::abort();
  close(descriptor);
  return pattern;
}
}  // namespace

StartedProgram StartHeadless(const std::string& program, const std::string& folder, const std::string& script,
                             const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment,
                             const ProcessLimits& limits) {
  StartedProgram started;
  // With exec the shell is replaced instead of staying as a parent, so the process id from fork
  // ends up as the program's own, or the runner's, and waitpid sees its status directly.
  std::string command = "cd " + Quoted(folder) + " && exec env PC_HOST=headless";
  if (!script.empty()) {
    started.scriptPath = NewTempFile("zanbrel-script");
    WriteFileBytes(started.scriptPath, script);
    command += " PC_SCRIPT=" + Quoted(started.scriptPath);
  }
  // These follow PC_HOST and PC_SCRIPT, and env applies assignments in order, so an entry of the
  // same name wins. Names are not quoted, only values.
  for (const auto& [name, value] : environment) command += " " + name + "=" + Quoted(value);
  for (const std::string& word : limits.runner) command += " " + Quoted(word);
  command += " " + Quoted(std::string(ZANBREL_BINARY_DIR) + "/" + program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  started.outputPath = NewTempFile("zanbrel-output");
  // The order of redirections matters: standard error is tied to the output file here, so the
  // later ones move standard output alone.
  command += " >" + Quoted(started.outputPath) + " 2>&1 </dev/null";
  if (limits.outputClosed) command += " >&-";
  if (!limits.outputTo.empty()) command += " >" + Quoted(limits.outputTo);
  if (limits.outputUnread) command += " >&3 3>&-";
  // Another user must be able to write the output and read the script.
  for (const std::string& path : {started.outputPath, started.scriptPath})
    if (limits.user && !path.empty() && chown(path.c_str(), limits.user, limits.group) != 0) std::abort();
  int unread[2] = {-1, -1};
  if (limits.outputUnread && pipe(unread) != 0) std::abort();
  // The line after the fork runs in both processes, because a read end left open in either would
  // still give the pipe a reader.
  started.pid = fork();
  if (unread[0] >= 0) close(unread[0]);  // nobody reads the pipe: a write there fails
  if (started.pid == 0) {
    // The shell command refers to the pipe as descriptor 3. If the write end already has that
    // number it must be left alone, since closing it would lose the pipe.
    if (unread[1] >= 0 && unread[1] != 3 && (dup2(unread[1], 3) != 3 || close(unread[1]) != 0)) _exit(127);
    if (limits.fileSize) {
      // An ignored signal stays ignored across exec, so the program gets a write error instead of
      // being killed.
      if (limits.fileSizeSignalIgnored) std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limits.fileSize, limits.fileSize};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    if (limits.umask >= 0) umask(static_cast<mode_t>(limits.umask));
    const gid_t group = limits.group;
    // The groups must change before the user: once root is given up, the process may no longer set
    // them. setgroups also drops the supplementary groups inherited from the test.
    if (limits.group && (setgroups(1, &group) != 0 || setresgid(group, group, group) != 0)) _exit(127);
    if (limits.user && setresuid(limits.user, limits.user, limits.user) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (unread[1] >= 0) close(unread[1]);
  return started;
}

ProgramRun FinishHeadless(StartedProgram& started) {
  ProgramRun run;
  int status = 0;
  // A death by signal is reported as the shell does: SIGTERM, 15, gives 143. If the fork or the
  // wait failed, exitCode stays -1.
  if (started.pid > 0 && waitpid(started.pid, &status, 0) == started.pid)
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadFileBytes(started.outputPath);
  std::remove(started.outputPath.c_str());
  if (!started.scriptPath.empty()) std::remove(started.scriptPath.c_str());
  // After the reset a second call finds pid -1 and empty paths, so it neither waits nor reads an
  // old file.
  started = StartedProgram{};
  return run;
}

ProgramRun RunHeadless(const std::string& program, const std::string& folder, const std::string& script,
                       const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  StartedProgram started = StartHeadless(program, folder, script, arguments, environment);
  return FinishHeadless(started);
}
