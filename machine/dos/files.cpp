#include "machine/dos/dos.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/hardware/clock.h"
#include "machine/internal.h"

namespace {
constexpr int FirstFileHandle = 5;  // 0-4 are the standard devices
constexpr int OpenFileLimit = 15;
FILE* OpenFiles[OpenFileLimit] = {};

// A DOS name is a plain file name in the current directory.
bool ValidName(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > 64) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  return true;
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// The name of the existing directory entry that matches, as DOS matches names; empty if none.
std::string FindEntry(const char* name) {
  struct stat info{};
  if (stat(name, &info) == 0) return name;  // exact match first
  std::string found;
  if (DIR* directory = opendir(".")) {
    while (dirent* entry = readdir(directory))
      if (SameIgnoringCase(entry->d_name, name)) {
        found = entry->d_name;
        break;
      }
    closedir(directory);
  }
  return found;
}

bool IsDirectory(const std::string& name) {
  struct stat info{};
  return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

uint16_t NewHandle(FILE* file, uint16_t& handle) {
  for (int i = 0; i < OpenFileLimit; ++i)
    if (!OpenFiles[i]) {
      OpenFiles[i] = file;
      handle = static_cast<uint16_t>(FirstFileHandle + i);
      return DosOk;
    }
  std::fclose(file);
  return DosTooManyFiles;
}

FILE* FileOf(uint16_t handle) {
  int index = handle - FirstFileHandle;
  return index >= 0 && index < OpenFileLimit ? OpenFiles[index] : nullptr;
}

uint16_t ErrorOf(int error) {
  switch (error) {
    case ENOENT: return DosFileNotFound;
    case EACCES: case EPERM: case EISDIR: case EROFS: return DosAccessDenied;
    case EMFILE: case ENFILE: return DosTooManyFiles;
    default: return DosAccessDenied;
  }
}
}  // namespace

uint16_t DosOpen(const char* name, DosOpenMode mode, uint16_t& handle) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  std::string entry = FindEntry(name);
  if (entry.empty()) return DosFileNotFound;
  if (IsDirectory(entry)) return DosAccessDenied;
  const char* modes[] = {"rb", "r+b", "r+b"};
  FILE* file = std::fopen(entry.c_str(), modes[static_cast<int>(mode)]);
  if (!file) return ErrorOf(errno);
  return NewHandle(file, handle);
}

uint16_t DosCreate(const char* name, uint16_t& handle) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  std::string entry = FindEntry(name);
  if (entry.empty()) entry = name;
  if (IsDirectory(entry)) return DosAccessDenied;
  FILE* file = std::fopen(entry.c_str(), "w+b");
  if (!file) return ErrorOf(errno);
  return NewHandle(file, handle);
}

uint16_t DosClose(uint16_t handle) {
  ChargeCost(CostItem::DosService);
  FILE* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  OpenFiles[handle - FirstFileHandle] = nullptr;
  return std::fclose(file) == 0 ? DosOk : DosWriteFault;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  ChargeCost(CostItem::DosService);
  done = 0;
  FILE* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  size_t got = std::fread(buffer, 1, count, file);
  done = static_cast<uint16_t>(got);
  ChargeCost(CostItem::FileByte, done);
  if (got < count && std::ferror(file)) {
    std::clearerr(file);
    return DosReadFault;
  }
  return DosOk;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  ChargeCost(CostItem::DosService);
  done = 0;
  if (handle == 1 || handle == 2) {
    DosWriteStandardOutput(static_cast<const char*>(buffer), count);
    done = count;
    return DosOk;
  }
  FILE* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  size_t put = std::fwrite(buffer, 1, count, file);
  done = static_cast<uint16_t>(put);
  ChargeCost(CostItem::FileByte, done);
  if (put < count || std::fflush(file) != 0) {
    std::clearerr(file);
    return DosWriteFault;
  }
  return DosOk;
}

uint16_t DosSeek(uint16_t handle, int32_t distance, uint8_t origin, uint32_t& position) {
  ChargeCost(CostItem::DosService);
  FILE* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (std::fseek(file, distance, whence) != 0) return DosAccessDenied;
  position = static_cast<uint32_t>(std::ftell(file));
  return DosOk;
}

uint16_t DosDelete(const char* name) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  std::string entry = FindEntry(name);
  if (entry.empty()) return DosFileNotFound;
  if (IsDirectory(entry)) return DosAccessDenied;
  return std::remove(entry.c_str()) == 0 ? DosOk : ErrorOf(errno);
}

// Renames a file; an existing file of the new name is replaced in one step.
uint16_t DosRename(const char* from, const char* to) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(from) || !ValidName(to)) return DosPathNotFound;
  std::string source = FindEntry(from);
  if (source.empty()) return DosFileNotFound;
  std::string target = FindEntry(to);
  if (target.empty()) target = to;
  if (IsDirectory(target)) return DosAccessDenied;
  return std::rename(source.c_str(), target.c_str()) == 0 ? DosOk : ErrorOf(errno);
}

void CloseAllFiles() {
  for (FILE*& file : OpenFiles)
    if (file) {
      std::fclose(file);
      file = nullptr;
    }
}
