// Two windows of one player that end at the same moment (a logout closes every window at once)
// write their changes back into the one settings file: both changes are kept, every time. Real
// processes, let go together by the test.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/settings_file.h"
#include "tests/support/test_support.h"

namespace {

// XDG_CONFIG_HOME names `folder` while this lives, and what it named before again after.
struct OwnConfigHome {
  std::string before;
  bool was = false;
  explicit OwnConfigHome(const std::string& folder) {
    const char* named = std::getenv("XDG_CONFIG_HOME");
    was = named != nullptr;
    if (was) before = named;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~OwnConfigHome() {
    if (was) setenv("XDG_CONFIG_HOME", before.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
};

using Change = std::vector<std::pair<const char*, std::string>>;

// A process that writes `change` back once the test lets it go (a byte on `go`); it ends with
// status 0 when the write-back said it kept it.
pid_t StartWriteBack(int go, const Change& change) {
  const pid_t child = fork();
  if (child == 0) {
    char byte = 0;
    if (read(go, &byte, 1) != 1) _exit(2);
    std::string error;
    _exit(WriteFileSettings(change, error) ? 0 : 1);
  }
  return child;
}

bool EndedWell(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Rounds of two windows ending at once, each with its own change, from a file that is not
// there yet and from one the player wrote: both changes are in the file after every round, and
// the player's lines stay.
TEST(SettingsWriteBack, TwoWindowsEndingAtOnceKeepBothChanges) {
  const TempFolder folder;
  const OwnConfigHome home(folder.path);
  const std::string file = folder.path + "/zanbrel/zanbrel.conf";
  struct Start {
    const char* text;  // nullptr: no file
    const char* after;
  };
  const Start starts[] = {
      {nullptr, nullptr},
      {"; mine\n[window]\nscale = 2   ; twice\nfullscreen = 0\n[sound]\nvolume = 40\n",
       "; mine\n[window]\nscale = 3   ; twice\nfullscreen = 1\n[sound]\nvolume = 40\n"},
  };
  int mixed = 0, failed = 0;
  for (int round = 0; round < 100; ++round) {
    const Start& start = starts[round % 2];
    std::filesystem::remove_all(folder.path + "/zanbrel");
    if (start.text) {
      std::filesystem::create_directory(folder.path + "/zanbrel");
      WriteFileBytes(file, start.text);
    }
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = StartWriteBack(go[0], {{"PC_FULLSCREEN", "1"}});
    const pid_t second = StartWriteBack(go[0], {{"PC_SCALE", "3"}});
    EXPECT_EQ(write(go[1], "gg", 2), 2);
    close(go[0]);
    close(go[1]);
    failed += EndedWell(first) ? 0 : 1;
    failed += EndedWell(second) ? 0 : 1;
    const std::string text = ReadFileBytes(file);
    const bool both = start.after ? text == start.after
                                  : text == "[window]\nfullscreen = 1\nscale = 3\n" || text == "[window]\nscale = 3\nfullscreen = 1\n";
    if (!both) {
      ++mixed;
      ADD_FAILURE() << "round " << round << ":\n" << text;
      if (mixed > 3) break;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(mixed, 0);
}

// The lock is the settings folder's own: a lock file planted beside the settings, of any
// name, is no lock and is left as it was; a write-back waits while another window of the
// player holds the folder, then keeps its change.
TEST(SettingsWriteBack, TheLockIsTheSettingsFolderItself) {
  const TempFolder folder;
  const OwnConfigHome home(folder.path);
  const std::string settings = folder.path + "/zanbrel";
  std::filesystem::create_directory(settings);
  WriteFileBytes(settings + "/zanbrel.conf", "[window]\nscale = 2\n");
  std::filesystem::create_symlink("/dev/null", settings + "/zanbrel.conf.lock");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t writer = StartWriteBack(go[0], {{"PC_FULLSCREEN", "1"}});
  // (Taken after the fork: the writer's copy of the descriptor would hold the lock too.)
  const int lock = open(settings.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  EXPECT_EQ(write(go[1], "g", 1), 1);
  close(go[0]);
  close(go[1]);
  usleep(300000);
  EXPECT_EQ(ReadFileBytes(settings + "/zanbrel.conf"), "[window]\nscale = 2\n");  // still waiting
  close(lock);
  EXPECT_TRUE(EndedWell(writer));
  EXPECT_EQ(ReadFileBytes(settings + "/zanbrel.conf"), "[window]\nscale = 2\nfullscreen = 1\n");
  EXPECT_TRUE(std::filesystem::is_symlink(settings + "/zanbrel.conf.lock"));
}

}  // namespace
