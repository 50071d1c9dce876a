#include "tests/support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/hosts.h"
#include "machine/internal.h"
#include "machine/settings.h"
#include "runtime/system.h"

void StartTestMachine(uint32_t heapBytes) {
  Settings = MachineSettings{};
  Settings.heap = heapBytes;
  Settings.clockSet = true;
  Settings.clockHundredths = 12 * 360000;
  HostInterface host;
  OpenHeadlessHost(host);
  PowerOn(host);
  static char name[] = "test";
  static char* arguments[] = {name, nullptr};
  SetCommandLine(1, arguments);
}

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zanbrel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void CopyGameFolder(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(ZANBREL_GAME_DIR))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
}

namespace {
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

ProgramRun RunHeadless(const std::string& program, const std::string& folder, const std::string& script,
                       const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment) {
  std::string command = "cd " + Quoted(folder) + " && env PC_HOST=headless";
  std::string scriptPath;
  if (!script.empty()) {
    char pattern[] = "/tmp/zanbrel-script-XXXXXX";
    int descriptor = mkstemp(pattern);
    if (descriptor < 0) std::abort();
    close(descriptor);
    scriptPath = pattern;
    WriteFileBytes(scriptPath, script);
    command += " PC_SCRIPT=" + Quoted(scriptPath);
  }
  for (const auto& [name, value] : environment) command += " " + name + "=" + Quoted(value);
  command += " " + Quoted(std::string(ZANBREL_BINARY_DIR) + "/" + program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2>&1 </dev/null";
  ProgramRun run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (!scriptPath.empty()) std::remove(scriptPath.c_str());
  return run;
}
