#include "machine/dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/hardware/clock.h"
#include "machine/internal.h"
#include "os/work_file.h"

void (*FileOpenListener)(const std::string& entry, bool writing) = nullptr;
std::vector<HeldEntry> HeldEntries;

namespace {
constexpr int FirstFileHandle = 5;  // 0-4 are the standard devices
constexpr int OpenFileLimit = 15;

// The bytes of a held entry as one handle sees them: a stream over memory (fopencookie).
struct MemoryFile {
  std::string bytes;
  size_t position = 0;
  bool written = false;
};

struct OpenFile {
  std::FILE* stream = nullptr;
  std::string name;          // the directory entry
  bool replacing = false;    // a work file that is to replace `name`
  WorkFile replacement;
  bool locked = false;       // holds the folder's lock
  int held = -1;             // the HeldEntries index of an entry held in memory
  MemoryFile* memory = nullptr;
  bool heldReplacing = false;  // a replacement of the held entry, kept at DosCommit
};
OpenFile OpenFiles[OpenFileLimit];

// The lock of the folder (the current one, where every file of the program lies): one
// descriptor of the folder, opened read-only, while any open file holds the lock.
int FolderLock = -1;
int FolderLockHolders = 0;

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
  if (lstat(name, &info) == 0) return name;  // exact match first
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

uint16_t ErrorOf(int error) {
  switch (error) {
    case ENOENT: return DosFileNotFound;
    case EMFILE: case ENFILE: return DosTooManyFiles;
    case ENOSPC: case EDQUOT: case EFBIG: case EIO: return DosWriteFault;
    default: return DosAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, ELOOP, not a file
  }
}

uint16_t NewHandle(const OpenFile& file, uint16_t& handle) {
  for (int i = 0; i < OpenFileLimit; ++i)
    if (!OpenFiles[i].stream) {
      OpenFiles[i] = file;
      handle = static_cast<uint16_t>(FirstFileHandle + i);
      return DosOk;
    }
  return DosTooManyFiles;
}

OpenFile* FileOf(uint16_t handle) {
  int index = handle - FirstFileHandle;
  if (index < 0 || index >= OpenFileLimit || !OpenFiles[index].stream) return nullptr;
  return &OpenFiles[index];
}

void ReleaseLock(OpenFile& file) {
  if (!file.locked) return;
  file.locked = false;
  if (--FolderLockHolders > 0) return;
  close(FolderLock);  // closing the folder's descriptor releases its lock
  FolderLock = -1;
}

int HeldIndex(const char* name) {
  for (size_t i = 0; i < HeldEntries.size(); ++i)
    if (SameIgnoringCase(HeldEntries[i].name.c_str(), name)) return static_cast<int>(i);
  return -1;
}

ssize_t MemoryRead(void* cookie, char* buffer, size_t size) {
  MemoryFile& file = *static_cast<MemoryFile*>(cookie);
  const size_t count = file.position < file.bytes.size() ? std::min(size, file.bytes.size() - file.position) : 0;
  std::memcpy(buffer, file.bytes.data() + file.position, count);
  file.position += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemoryWrite(void* cookie, const char* buffer, size_t size) {
  MemoryFile& file = *static_cast<MemoryFile*>(cookie);
  if (file.bytes.size() < file.position + size) file.bytes.resize(file.position + size);
  std::memcpy(file.bytes.data() + file.position, buffer, size);
  file.position += size;
  file.written = true;
  return static_cast<ssize_t>(size);
}

template <typename Offset>
int MemorySeek(void* cookie, Offset* offset, int whence) {
  MemoryFile& file = *static_cast<MemoryFile*>(cookie);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(file.position)
                                                                   : static_cast<int64_t>(file.bytes.size());
  const int64_t position = base + static_cast<int64_t>(*offset);
  if (position < 0) return -1;
  file.position = static_cast<size_t>(position);
  *offset = static_cast<Offset>(position);
  return 0;
}

int MemoryClose(void* cookie) {
  delete static_cast<MemoryFile*>(cookie);
  return 0;
}

// What a handle of a held entry wrote becomes the entry's bytes (a replacement's only at its
// commit).
void KeepHeldBytes(OpenFile& file, bool committing) {
  std::fflush(file.stream);
  if (file.held >= static_cast<int>(HeldEntries.size())) return;  // the host let its entries go
  if (file.heldReplacing ? !committing : !file.memory->written) return;
  HeldEntries[file.held].present = true;
  HeldEntries[file.held].bytes = file.memory->bytes;
}

// Closes the file; a replacement not committed is discarded. False when the close failed.
bool CloseFile(OpenFile& file) {
  ReleaseLock(file);
  bool closed = true;
  if (file.memory) KeepHeldBytes(file, false);
  if (file.replacing) DiscardWorkFile(file.replacement);
  else closed = std::fclose(file.stream) == 0;
  file = OpenFile{};
  return closed;
}

// Opens an existing entry as a regular file, for writing only when it is the entry's one name
// and not a link. A FIFO opens without waiting for a writer and is then refused.
uint16_t OpenRegularFile(const std::string& entry, bool writing, bool truncate, std::FILE*& stream) {
  int flags = O_NONBLOCK | O_CLOEXEC | (writing ? O_RDWR | O_NOFOLLOW : O_RDONLY);
  if (truncate) flags |= O_CREAT;
  const int descriptor = open(entry.c_str(), flags, 0666);
  if (descriptor < 0) return ErrorOf(errno);
  struct stat info{};
  const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                       (!writing || info.st_nlink <= 1);
  if (!regular || fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (truncate && ftruncate(descriptor, 0) != 0)) {
    close(descriptor);
    return DosAccessDenied;
  }
  stream = fdopen(descriptor, writing ? "r+b" : "rb");
  if (!stream) {
    const int error = errno;
    close(descriptor);
    return ErrorOf(error);
  }
  return DosOk;
}

enum class OpenWay { Existing, Create, Replacement };

// Opens a held entry: a stream over a copy of its bytes (none for a new file or a replacement).
uint16_t OpenHeld(int held, OpenWay way, bool writing, OpenFile& file) {
  HeldEntry& entry = HeldEntries[held];
  if (!entry.present && way == OpenWay::Existing) return DosFileNotFound;
  file.name = entry.name;
  file.held = held;
  file.heldReplacing = way == OpenWay::Replacement;
  file.memory = new MemoryFile;
  if (way == OpenWay::Existing) file.memory->bytes = entry.bytes;
  const cookie_io_functions_t io{MemoryRead, MemoryWrite, MemorySeek, MemoryClose};
  file.stream = fopencookie(file.memory, writing ? "r+b" : "rb", io);
  if (!file.stream) {
    delete file.memory;
    return DosTooManyFiles;
  }
  if (way == OpenWay::Create) {
    entry.present = true;
    entry.bytes.clear();
  }
  return DosOk;
}

// The open, create and create-replacement services: a handle for the entry of that name.
uint16_t OpenHandle(const char* name, OpenWay way, bool writing, uint16_t& handle) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  OpenFile file;
  const int held = HeldIndex(name);
  file.name = held >= 0 ? HeldEntries[held].name : FindEntry(name);
  if (file.name.empty() && way == OpenWay::Existing) return DosFileNotFound;
  if (file.name.empty()) file.name = name;
  // A listener hears of a write before it, with the entry as it was.
  if (writing && FileOpenListener) FileOpenListener(file.name, true);
  if (held >= 0) {
    if (uint16_t error = OpenHeld(held, way, writing, file)) return error;
  } else if (way == OpenWay::Replacement) {
    if (!OpenWorkFile(file.name, file.replacement)) return ErrorOf(errno);
    file.replacing = true;
    file.stream = file.replacement.stream;
  } else if (uint16_t error = OpenRegularFile(file.name, writing, way == OpenWay::Create, file.stream)) {
    return error;
  }
  if (NewHandle(file, handle) == DosOk) {
    if (!writing && FileOpenListener) FileOpenListener(file.name, false);
    return DosOk;
  }
  CloseFile(file);
  return DosTooManyFiles;
}

// Takes the folder's lock, waiting while another program holds it. The lock is on the folder
// itself, opened read-only: nothing planted in the folder stands in its way, every program
// that may read the folder can take it, whoever owns the folder and its files, and no lock
// file is ever made. False, with errno set, when it cannot be taken.
bool LockFolder() {
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int error = errno;
      close(folder);
      errno = error;
      return false;
    }
    // A signal came while another program holds the lock: a stop ends the program here.
    if (Host.Poll) Host.Poll(MachineTime());
    DeliverBreakRequest();
  }
  FolderLock = folder;
  return true;
}
}  // namespace

uint16_t DosOpen(const char* name, DosOpenMode mode, uint16_t& handle) {
  return OpenHandle(name, OpenWay::Existing, mode != DosOpenMode::Read, handle);
}

uint16_t DosCreate(const char* name, uint16_t& handle) {
  return OpenHandle(name, OpenWay::Create, true, handle);
}

uint16_t DosCreateReplacement(const char* name, uint16_t& handle) {
  return OpenHandle(name, OpenWay::Replacement, true, handle);
}

uint16_t DosCommit(uint16_t handle) {
  ChargeCost(CostItem::DosService);
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  if (file->memory) {
    KeepHeldBytes(*file, true);
    if (!file->heldReplacing) return DosOk;
    CloseFile(*file);
    return DosOk;
  }
  if (!file->replacing)
    return std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0 ? DosOk : ErrorOf(errno);
  const bool committed = CommitWorkFile(file->replacement);
  const int error = errno;
  ReleaseLock(*file);
  *file = OpenFile{};
  return committed ? DosOk : ErrorOf(error);
}

uint16_t DosClose(uint16_t handle) {
  ChargeCost(CostItem::DosService);
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  return CloseFile(*file) ? DosOk : DosWriteFault;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  ChargeCost(CostItem::DosService);
  done = 0;
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  size_t got = std::fread(buffer, 1, count, file->stream);
  done = static_cast<uint16_t>(got);
  ChargeCost(CostItem::FileByte, done);
  if (got < count && std::ferror(file->stream)) {
    std::clearerr(file->stream);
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
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  size_t put = std::fwrite(buffer, 1, count, file->stream);
  done = static_cast<uint16_t>(put);
  ChargeCost(CostItem::FileByte, done);
  if (put < count || std::fflush(file->stream) != 0) {
    std::clearerr(file->stream);
    return DosWriteFault;
  }
  return DosOk;
}

uint16_t DosSeek(uint16_t handle, int64_t distance, uint8_t origin, uint64_t& position) {
  ChargeCost(CostItem::DosService);
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (fseeko(file->stream, static_cast<off_t>(distance), whence) != 0) return DosAccessDenied;
  position = static_cast<uint64_t>(ftello(file->stream));
  return DosOk;
}

uint16_t DosDelete(const char* name) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  if (const int held = HeldIndex(name); held >= 0) {
    if (!HeldEntries[held].present) return DosFileNotFound;
    HeldEntries[held] = {HeldEntries[held].name, false, ""};
    return DosOk;
  }
  std::string entry = FindEntry(name);
  if (entry.empty()) return DosFileNotFound;
  if (IsDirectory(entry)) return DosAccessDenied;
  return unlink(entry.c_str()) == 0 ? DosOk : ErrorOf(errno);
}

// Renames a file; an existing file of the new name is replaced in one step.
uint16_t DosRename(const char* from, const char* to) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(from) || !ValidName(to)) return DosPathNotFound;
  if (HeldIndex(from) >= 0 || HeldIndex(to) >= 0) return DosAccessDenied;  // not kept in memory
  std::string source = FindEntry(from);
  if (source.empty()) return DosFileNotFound;
  std::string target = FindEntry(to);
  if (target.empty()) target = to;
  if (IsDirectory(target)) return DosAccessDenied;
  return std::rename(source.c_str(), target.c_str()) == 0 ? DosOk : ErrorOf(errno);
}

uint16_t DosFindFirst(const char* name) {
  ChargeCost(CostItem::DosService);
  if (!ValidName(name)) return DosPathNotFound;
  if (const int held = HeldIndex(name); held >= 0) return HeldEntries[held].present ? DosOk : DosFileNotFound;
  std::string entry = FindEntry(name);
  if (entry.empty() || IsDirectory(entry)) return DosFileNotFound;
  return DosOk;
}

uint16_t DosLockFile(uint16_t handle) {
  ChargeCost(CostItem::DosService);
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  if (file->locked) return DosOk;
  if (FolderLockHolders == 0 && !LockFolder()) return ErrorOf(errno);
  ++FolderLockHolders;
  file->locked = true;
  return DosOk;
}

uint16_t DosUnlockFile(uint16_t handle) {
  ChargeCost(CostItem::DosService);
  OpenFile* file = FileOf(handle);
  if (!file) return DosInvalidHandle;
  ReleaseLock(*file);
  return DosOk;
}

void CloseAllFiles() {
  for (OpenFile& file : OpenFiles)
    if (file.stream) CloseFile(file);
}
