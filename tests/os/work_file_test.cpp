// The one way files are written for good: what lies at the target before, what is there after.
#include "os/work_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* what;
  std::function<void(const std::string& target, const std::string& outside)> plant;
  int error;       // 0: replaced
  unsigned mode;   // the replacement's permission bits (0: a new file's)
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.what; }

const Target Targets[] = {
    {"missing", [](const std::string&, const std::string&) {}, 0, 0},
    {"a file of mode 0640",
     [](const std::string& target, const std::string&) {
       WriteFileBytes(target, "old");
       fs::permissions(target, fs::perms(0640));
     },
     0, 0640},
    {"a link to a file outside", [](const std::string& target, const std::string& outside) { fs::create_symlink(outside, target); }, 0, 0},
    {"a hard link to a file outside",
     [](const std::string& target, const std::string& outside) { fs::create_hard_link(outside, target); }, 0, 0644},
    {"a folder", [](const std::string& target, const std::string&) { fs::create_directory(target); }, EISDIR, 0},
    {"a FIFO", [](const std::string& target, const std::string&) { mkfifo(target.c_str(), 0644); }, EINVAL, 0},
};

class WorkFileTest : public ::testing::TestWithParam<Target> {};

TEST_P(WorkFileTest, ReplacesOnlyWhatMayBeReplacedAndNothingBeyond) {
  const Target& target = GetParam();
  const TempFolder temp;
  const std::string outside = temp.path + "/outside", folder = temp.path + "/folder", path = folder + "/file.txt";
  fs::create_directory(folder);
  WriteFileBytes(outside, "outside");
  fs::permissions(outside, fs::perms(0644));
  target.plant(path, outside);

  errno = 0;
  const bool written = WriteWholeFile(path, "new", 3);
  EXPECT_EQ(written, target.error == 0);
  if (target.error) {
    EXPECT_EQ(errno, target.error);
  }
  EXPECT_EQ(ReadFileBytes(outside), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no work file left
  if (!written) return;
  struct stat info{};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_EQ(ReadFileBytes(path), "new");
  if (target.mode) {
    EXPECT_EQ(info.st_mode & 0777, target.mode);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, WorkFileTest, ::testing::ValuesIn(Targets),
                         [](const ::testing::TestParamInfo<Target>& info) { return TestNameOf(info.param.what); });

TEST(WorkFileTest, ADeviceIsNeverReplaced) {
  EXPECT_FALSE(WriteWholeFile("/dev/null", "x", 1));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const auto& entry : fs::directory_iterator("/dev"))
    EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

// An output the user names that is a device is written to straight: what it takes goes in, what
// it refuses is a failure, and the device stays as it is. The devices are the test's own (made
// with mknod where it may, else links to the system's), so that a fault replaces none of the
// system's.
TEST(WorkFileTest, AnOutputThatIsADeviceIsAStream) {
  const TempFolder temp;
  const std::string null = temp.path + "/null", full = temp.path + "/full";
  for (const auto& [path, minor, system] : {std::tuple{null, 3u, "/dev/null"}, std::tuple{full, 7u, "/dev/full"}}) {
    const bool made = geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
    const int opened = made ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;  // a folder may allow no devices
    if (opened >= 0) close(opened);
    if (opened < 0) {
      fs::remove(path);
      fs::create_symlink(system, path);
    }
  }
  errno = 0;
  EXPECT_TRUE(WriteOutputFile(null, "x", 1));
  EXPECT_FALSE(WriteOutputFile(full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  for (const std::string& device : {null, full}) EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 2);
}

TEST(WorkFileTest, ADiscardedWorkFileLeavesTheTargetAsItWas) {
  const TempFolder temp;
  const std::string path = temp.path + "/file.txt";
  WriteFileBytes(path, "old");
  WorkFile work;
  ASSERT_TRUE(OpenWorkFile(path, work));
  std::fputs("half", work.stream);
  DiscardWorkFile(work);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 1);
}

}  // namespace
