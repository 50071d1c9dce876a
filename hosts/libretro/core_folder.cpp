#include "hosts/libretro/core_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "hosts/common/read_file.h"
#include "hosts/common/sha256.h"
#include "hosts/libretro/core_data.h"
#include "os/work_file.h"

namespace {
std::string FolderPath;
int Folder = -1;
int Before = -1;

constexpr size_t LargestDataFile = 1 << 20;
constexpr size_t LargestDigestedFile = 64 << 20;  // as a journal's check reads them
constexpr const char* TableName = "Zanbrel.Hig";

bool IsTable(const char* name) { return strcasecmp(name, TableName) == 0; }

// A name the PC's DOS can give: at most 12 printable characters, no space.
bool DosNameable(const std::string& name) {
  if (name.empty() || name.size() > 12) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

// The names of the folder's regular files, sorted (links and the rest are no data of the game).
std::vector<std::string> RegularFiles() {
  std::vector<std::string> names;
  const int copy = dup(Folder);
  DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
  if (listing == nullptr) {
    if (copy >= 0) close(copy);
    return names;
  }
  rewinddir(listing);  // the copy shares its place in the listing with the folder's own
  while (const dirent* entry = readdir(listing)) {
    struct stat info{};
    if (fstatat(Folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      names.push_back(entry->d_name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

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

bool OpenGameFolder(const std::string& saveFolder, bool refresh, std::string& error) {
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
  const bool refreshed = !refresh || RefreshData(error);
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

std::vector<JournalFile> GameFolderFiles() {
  std::vector<JournalFile> files;
  EnterGameFolder();
  for (const std::string& name : RegularFiles()) {
    if (!DosNameable(name) || strcasecmp(name.c_str(), "Go.Bat") == 0) continue;
    std::string bytes;
    if (ReadRegularFile(name, LargestDigestedFile, bytes) == 0) files.push_back({name, Sha256Hex(bytes)});
  }
  LeaveGameFolder();
  return files;
}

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
