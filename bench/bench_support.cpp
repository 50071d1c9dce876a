/*
 * Runs a program as a child process and measures it: RunChild forks, the child sets up its folder,
 * environment and output before the exec, and the parent goes on to AwaitChild, which reaps it and
 * fills a ChildRun. Settings are applied after the fork, so the bench's own environment stays
 * unchanged. The folders made here are left for the caller to remove.
 */
#include "bench/bench_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string MadeFolder(const char* stem) {
  std::string folder = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so `folder` then holds the real name.
  if (!mkdtemp(folder.data())) return "";
  return folder;
}

std::string FreshGameFolder() {
  const std::string folder = MadeFolder("zanbrel-bench");
  if (folder.empty()) return folder;
  for (const auto& entry : fs::directory_iterator(ZANBREL_GAME_DIR))
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
  return folder;
}

void ApplySettings(const std::vector<std::string>& settings) {
  // A bench's runs keep no journal, unless it asks for one: nothing of theirs goes into the
  // state folder of whoever runs the bench, and no run resumes another's game.
  setenv("PC_JOURNAL", "off", 1);
  for (const std::string& setting : settings) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c".
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) unsetenv(setting.c_str());
    else setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
  }
}

// An exit with 3 gives 3; a kill by signal 9 gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

ChildRun AwaitChild(pid_t child, std::chrono::steady_clock::time_point start) {
  ChildRun run;
  int status = 0;
  rusage usage{};
  // wait4 reports this child's own usage, where RUSAGE_CHILDREN would add up earlier runs.
  wait4(child, &status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
  run.peakKilobytes = usage.ru_maxrss;
  run.exitCode = ExitCodeOf(status);
  return run;
}

ChildRun RunChild(const std::string& program, const std::string& folder, const std::vector<std::string>& settings,
                  const std::vector<std::string>& arguments, bool quietErrors) {
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    ApplySettings(settings);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    if (quietErrors && !freopen("/dev/null", "w", stderr)) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return AwaitChild(child, start);
}
