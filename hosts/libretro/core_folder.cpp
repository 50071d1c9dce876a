#include "hosts/libretro/core_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/read_file.h"
#include "hosts/libretro/core_data.h"
#include "machine/work_file.h"

namespace {
std::string FolderPath;
int Folder = -1;
int Before = -1;

constexpr size_t LargestDataFile = 1 << 20;
constexpr const char* TableName = "Zanbrel.Hig";

bool IsTable(const char* name) { return strcasecmp(name, TableName) == 0; }

// Each data file the folder lacks, or holds otherwise, is written new (as the PC writes files:
// never through a link, never half). The high-score table only where there is none.
bool RefreshData(std::string& error) {
  for (int i = 0; i < CoreDataFileCount; ++i) {
    const CoreDataFile& file = CoreDataFiles[i];
    struct stat info{};
    if (IsTable(file.name) && lstat(file.name, &info) == 0) continue;
    std::string present;
    if (ReadRegularFile(file.name, LargestDataFile, present) == 0 &&
        present == std::string(reinterpret_cast<const char*>(file.bytes), file.size))
      continue;
    if (!WriteWholeFile(file.name, file.bytes, file.size)) {
      error = std::string("cannot write ") + file.name + ": " + WorkFileReason(errno);
      return false;
    }
  }
  return true;
}
}  // namespace

bool OpenGameFolder(const std::string& saveFolder, std::string& error) {
  CloseGameFolder();
  const std::string path = saveFolder + "/zanbrel";
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  Folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Folder < 0) {
    error = path + " is no folder (" + std::strerror(errno) + ")";
    return false;
  }
  FolderPath = path;
  EnterGameFolder();
  const bool refreshed = RefreshData(error);
  LeaveGameFolder();
  if (!refreshed) CloseGameFolder();
  return refreshed;
}

void CloseGameFolder() {
  if (Folder >= 0) close(Folder);
  Folder = -1;
  FolderPath.clear();
}

const std::string& GameFolderPath() { return FolderPath; }

void EnterGameFolder() {
  if (Folder < 0 || Before >= 0) return;
  Before = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fchdir(Folder) != 0 && Before >= 0) {
    close(Before);
    Before = -1;
  }
}

void LeaveGameFolder() {
  if (Before < 0) return;
  const int back = fchdir(Before);
  (void)back;
  close(Before);
  Before = -1;
}
