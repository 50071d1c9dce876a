// The settings file as a start finds it: a bad value is refused wherever it stands, even when
// a later line of the same setting gives a good one; a file whose way is closed is no file, said
// in one line, while a file that is there and cannot be read is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

ProgramRun RunWithConfigHome(const std::string& configHome, const std::map<std::string, std::string>& more = {},
                             const ProcessLimits& limits = {}) {
  TempFolder game;
  std::filesystem::permissions(game.path, std::filesystem::perms(0755));
  std::map<std::string, std::string> environment = more;
  environment["XDG_CONFIG_HOME"] = configHome;
  StartedProgram started = StartHeadless("machine_echo", game.path, "press Escape\n", {}, environment, limits);
  return FinishHeadless(started);
}

TEST(SettingsFileValues, ABadValueIsRefusedWhateverLineFollowsIt) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> variables;
    const char* line;  // after "FILE: "; empty: the start goes on
  };
  const Case cases[] = {
      {"[window]\nscale = 99\nscale = 3\n", {}, "line 2: bad value \"99\" for scale (0 to 16)"},
      {"[window]\nscale = 3\nscale = 99\n", {}, "line 3: bad value \"99\" for scale (0 to 16)"},
      {"[window]\nfullscreen = yes\n[sound]\nvolume = 5\n[window]\nfullscreen = 1\n", {},
       "line 2: bad value \"yes\" for fullscreen (0 or 1)"},
      {"[sound]\nvolume = 7\nvolume = 101\nvolume = 100\n", {}, "line 3: bad value \"101\" for volume (0 to 100)"},
      {"[window]\naspect = 1:1\naspect = 16:9\naspect = 4:3\n", {}, "line 3: bad value \"16:9\" for aspect (4:3 or 1:1)"},
      {"[window]\nscale = 1\nscale = 2\nscale = 3\n", {}, ""},
      // The variable overrides the file, as it does a bad value that stands alone.
      {"[window]\nscale = 99\nscale = 3\n", {{"PC_SCALE", "2"}}, ""},
  };
  for (const Case& c : cases) {
    const TempFolder home;
    std::filesystem::create_directory(home.path + "/zanbrel");
    const std::string file = home.path + "/zanbrel/zanbrel.conf";
    WriteFileBytes(file, c.text);
    const ProgramRun run = RunWithConfigHome(home.path, c.variables);
    if (*c.line == 0) {
      EXPECT_EQ(run.exitCode, 0) << c.text << run.output;
      continue;
    }
    EXPECT_EQ(run.exitCode, 125) << c.text;
    EXPECT_EQ(run.output, file + ": " + c.line + "\n") << c.text;
  }
}

// Closed folders and files have no permission bits at all, and a test run by root runs the
// program without root's power to pass over them (setpriv takes the capabilities that read and
// search past the bits out of its bounding set), so that the bits refuse it whoever runs the
// test, wherever the clone lies.
TEST(SettingsFileReach, AFileWhoseWayIsClosedIsNoneAndOneThatCannotBeReadIsRefused) {
  struct Case {
    const char* what;
    const char* closed;   // the folder of the config home that has no bits; empty: none
    const char* blocked;  // a regular file in the way, as the folder of that name
    unsigned fileMode;
    int exitCode;
    const char* line;  // after "FILE: "
  };
  const Case cases[] = {
      {"a folder on the way that may not be searched", "config/zanbrel", "", 0644, 0,
       "cannot be reached: Permission denied; started without it"},
      {"a file where a folder of the way should be", "", "zanbrel", 0644, 0,
       "cannot be reached: Not a directory; started without it"},
      {"a file that is there and cannot be read", "", "", 0000, 125, "cannot read: Permission denied"},
  };
  ProcessLimits stranger;
  if (geteuid() == 0) stranger.runner = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder home;
    std::filesystem::permissions(home.path, std::filesystem::perms(0755));
    const std::string config = home.path + "/config";
    std::filesystem::create_directories(config);
    std::filesystem::permissions(config, std::filesystem::perms(0755));
    const std::string file = config + "/zanbrel/zanbrel.conf";
    if (*c.blocked) {
      WriteFileBytes(config + "/zanbrel", "[window]\n");
    } else {
      std::filesystem::create_directory(config + "/zanbrel");
      std::filesystem::permissions(config + "/zanbrel", std::filesystem::perms(0755));
      WriteFileBytes(file, "[window]\nscale = 2\n");
      std::filesystem::permissions(file, std::filesystem::perms(c.fileMode));
    }
    if (*c.closed) std::filesystem::permissions(home.path + "/" + c.closed, std::filesystem::perms::none);
    const ProgramRun run = RunWithConfigHome(config, {}, stranger);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    const std::string first = run.output.substr(0, run.output.find('\n') + 1);
    EXPECT_EQ(first, file + ": " + c.line + "\n") << run.output;
  }
}

}  // namespace
