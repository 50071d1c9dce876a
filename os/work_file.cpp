#include "os/work_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

namespace {
// The work file's name: the target's name up to its first dot, six letters no other file has,
// and ".$$$" (the extension of work files), in the target's folder.
std::string WorkPattern(const std::string& target) {
  const size_t slash = target.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = target.substr(nameAt, target.find('.', nameAt) - nameAt);
  if (stem.empty()) stem = "work";
  return target.substr(0, nameAt) + stem + "-XXXXXX.$$$";
}
constexpr int WorkSuffixLength = 4;  // ".$$$" after the six letters
constexpr int WorkLetters = 6;

// True for a name that WorkPattern makes: a stem, '-', six letters or digits, ".$$$".
bool WorkFileName(const std::string& name) {
  const size_t length = name.size();
  if (length < 1 + 1 + WorkLetters + WorkSuffixLength || name.compare(length - WorkSuffixLength, WorkSuffixLength, ".$$$") != 0)
    return false;
  const size_t letters = length - WorkSuffixLength - WorkLetters;
  if (name[letters - 1] != '-') return false;
  for (size_t i = letters; i < letters + WorkLetters; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The bits a file created now gets: 0666 less the process's umask.
unsigned CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The permission bits the replacement gets: the old file's, or a new file's.
bool ModeForTarget(const std::string& target, unsigned& mode) {
  struct stat info{};
  if (lstat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    mode = CreationMode();
    return true;
  }
  if (S_ISLNK(info.st_mode)) {
    mode = CreationMode();
    return true;
  }
  if (S_ISREG(info.st_mode)) {
    mode = info.st_mode & 0777;
    return true;
  }
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

// The work files open now, by path, for an end at once: a few places of fixed size that a
// signal handler can read, each taken while its file is open.
struct OpenWorkPath {
  volatile sig_atomic_t taken = 0;
  char path[PATH_MAX] = {};
};
OpenWorkPath OpenWorkPaths[8];

void NoteWorkFileOpen(WorkFile& work) {
  if (work.path.size() >= PATH_MAX) return;
  for (int slot = 0; slot < static_cast<int>(std::size(OpenWorkPaths)); ++slot) {
    OpenWorkPath& open = OpenWorkPaths[slot];
    if (open.taken) continue;
    std::memcpy(open.path, work.path.c_str(), work.path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    open.taken = 1;
    work.slot = slot;
    return;
  }
}

void NoteWorkFileGone(WorkFile& work) {
  if (work.slot < 0) return;
  OpenWorkPaths[work.slot].taken = 0;
  work.slot = -1;
}

// After a rename the folder holds the new entry only once the folder itself is on disk.
// File systems that cannot flush a folder say EINVAL; nothing more can be done there.
bool SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  const int error = errno;
  close(descriptor);
  errno = error;
  return synced;
}
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the work file `name` of the folder when no program holds it: a regular file of one
// name, opened without following a link, whose lock this sweep gets.
void SweepWorkFile(int folder, const char* name) {
  struct stat named{}, opened{};
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int descriptor = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return;
  // Still the file looked at, and nobody's: removed while this sweep holds its lock, so a
  // writer that made it just now sees that it lost it (OpenWorkFile).
  if (fstat(descriptor, &opened) == 0 && SameFile(opened, named) && opened.st_nlink == 1 &&
      flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(opened, named))
    unlinkat(folder, name, 0);
  close(descriptor);
}

// The folders swept in this run: each is swept once.
std::set<std::pair<dev_t, ino_t>> SweptFolders;

// Creates the work file and takes its lock. A sweep that found it before its lock was taken
// removes it: a new one is made then.
int CreateLockedWorkFile(const std::string& target, std::string& path) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path = WorkPattern(target);
    const int descriptor = mkostemps(path.data(), WorkSuffixLength, O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat opened{}, named{};
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return descriptor;  // a file system without locks: written unheld
    } else if (fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
      return descriptor;
    }
    close(descriptor);  // the sweep that holds or held it removes it
  }
  errno = EAGAIN;
  return -1;
}

// How an output the user names is written: replaced by a work file, or written to as a
// stream; refused with errno set.
enum class OutputWay { Replaced, Streamed, Refused };

// True when `found` is the file that standard output or error writes to; `descriptor` gets
// which.
bool StandardFile(const struct stat& found, int& descriptor) {
  for (descriptor = 1; descriptor <= 2; ++descriptor) {
    struct stat standard{};
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(descriptor, &standard) == 0 && SameFile(standard, found))
      return true;
  }
  return false;
}

OutputWay WayOfOutput(const std::string& target, struct stat& found) {
  if (lstat(target.c_str(), &found) != 0) return errno == ENOENT ? OutputWay::Replaced : OutputWay::Refused;
  if (S_ISREG(found.st_mode)) return OutputWay::Replaced;
  const bool link = S_ISLNK(found.st_mode);
  if (link && stat(target.c_str(), &found) != 0) return OutputWay::Refused;  // leads nowhere
  int standard = 0;
  const bool nullDevice = S_ISCHR(found.st_mode) && found.st_rdev == makedev(1, 3);
  if (S_ISFIFO(found.st_mode) || StandardFile(found, standard) || nullDevice || (!link && S_ISCHR(found.st_mode)))
    return OutputWay::Streamed;
  errno = S_ISDIR(found.st_mode) ? EISDIR : link && S_ISREG(found.st_mode) ? EMLINK : EINVAL;
  return OutputWay::Refused;
}

// How long a FIFO may be without its reader when it is opened: time for a reader started just
// before the program to open its end, never a wait without end.
constexpr int ReaderWaitSteps = 200;
constexpr useconds_t ReaderWaitStep = 10000;  // 2 s in all

// Opens a device or FIFO for writing without waiting on it; a FIFO is waited for while its
// reader comes (ENXIO when none comes). Then writes wait as they would.
int OpenForStream(const std::string& target) {
  int descriptor = -1;
  for (int step = 0; step <= ReaderWaitSteps; ++step) {
    descriptor = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0 || errno != ENXIO || step == ReaderWaitSteps) break;
    usleep(ReaderWaitStep);
  }
  if (descriptor >= 0 && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

// Opens the stream that WayOfOutput found: the standard descriptor itself where it is one (its
// place in the file and its way of writing go on), else the file, which must still be the one
// found.
bool OpenStream(const std::string& target, const struct stat& found, WorkFile& work) {
  int standard = 0;
  const int descriptor = StandardFile(found, standard) ? fcntl(standard, F_DUPFD_CLOEXEC, 3) : OpenForStream(target);
  if (descriptor < 0) return false;
  struct stat opened{};
  if (fstat(descriptor, &opened) != 0 || !SameFile(opened, found) || S_ISDIR(opened.st_mode) ||
      (S_ISREG(opened.st_mode) && !StandardFile(opened, standard))) {
    close(descriptor);
    errno = EINVAL;
    return false;
  }
  work.stream = fdopen(descriptor, "wb");
  if (!work.stream) {
    const int error = errno;
    close(descriptor);
    errno = error;
    return false;
  }
  const off_t start = lseek(descriptor, 0, SEEK_CUR);
  work.streamed = true;
  work.seekable = start >= 0 && (fcntl(descriptor, F_GETFL) & O_APPEND) == 0;
  work.start = start;
  work.target = target;
  return true;
}
}  // namespace

const char* WorkFileReason(int error) {
  if (error == EINVAL) return "not a regular file";
  if (error == EMLINK) return "a link, never written through";
  if (error == ENXIO) return "a FIFO that nobody reads";
  return std::strerror(error);
}

void SweepWorkFiles(const std::string& folder) {
  struct stat info{};
  if (stat(folder.c_str(), &info) != 0 || !SweptFolders.insert({info.st_dev, info.st_ino}).second) return;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  const int descriptor = dirfd(listing);
  while (dirent* entry = readdir(listing))
    if (WorkFileName(entry->d_name)) SweepWorkFile(descriptor, entry->d_name);
  closedir(listing);
}

bool ReplaceableFile(const std::string& path) {
  unsigned mode;
  return ModeForTarget(path, mode);
}

bool OpenWorkFile(const std::string& target, WorkFile& work) {
  work = WorkFile{};
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!ModeForTarget(target, work.mode)) return false;
  SweepWorkFiles(FolderOf(target));
  std::string path;
  const int descriptor = CreateLockedWorkFile(target, path);
  if (descriptor < 0) return false;
  // The new file's bits from the start, so that whoever may read it can see whether it is held.
  fchmod(descriptor, work.mode);
  work.stream = fdopen(descriptor, "w+b");
  if (!work.stream) {
    const int error = errno;
    close(descriptor);
    unlink(path.c_str());
    errno = error;
    return false;
  }
  work.path = path;
  work.target = target;
  NoteWorkFileOpen(work);
  return true;
}

void RemoveWorkFilesAtOnce() {
  for (const OpenWorkPath& open : OpenWorkPaths)
    if (open.taken) unlink(open.path);
}

bool OpenOutputFile(const std::string& target, WorkFile& work) {
  work = WorkFile{};
  struct stat found{};
  switch (WayOfOutput(target, found)) {
    case OutputWay::Replaced: return OpenWorkFile(target, work);
    case OutputWay::Streamed: return OpenStream(target, found, work);
    case OutputWay::Refused: break;
  }
  return false;
}

bool CheckOutputFile(const std::string& target) {
  struct stat found{};
  switch (WayOfOutput(target, found)) {
    case OutputWay::Replaced: {
      WorkFile work;
      if (!OpenWorkFile(target, work)) return false;
      DiscardWorkFile(work);
      return true;
    }
    case OutputWay::Streamed: {
      int standard = 0;
      return StandardFile(found, standard) || access(target.c_str(), W_OK) == 0;
    }
    case OutputWay::Refused: break;
  }
  return false;
}

// A stream is finished when all of it has gone out.
bool FinishStream(WorkFile& work) {
  int error = std::ferror(work.stream) ? EIO : 0;
  if (!error && std::fflush(work.stream) != 0) error = errno;
  if (std::fclose(work.stream) != 0 && !error) error = errno;
  work.stream = nullptr;
  errno = error;
  return error == 0;
}

bool CommitWorkFile(WorkFile& work) {
  if (!work.stream) {
    errno = EBADF;
    return false;
  }
  if (work.streamed) return FinishStream(work);
  int error = std::ferror(work.stream) ? EIO : 0;
  if (!error && std::fflush(work.stream) != 0) error = errno;
  const int descriptor = fileno(work.stream);
  if (!error && fchmod(descriptor, work.mode) != 0) error = errno;
  if (!error && fsync(descriptor) != 0) error = errno;
  // What lies at the target may have changed while the work file was written.
  if (!error && !ReplaceableFile(work.target)) error = errno;
  // Renamed while its descriptor is open, so its lock holds until it has its final name: a
  // sweep of the folder by another run never takes a work file whose writer is alive.
  if (!error && rename(work.path.c_str(), work.target.c_str()) != 0) error = errno;
  if (error) unlink(work.path.c_str());
  // All of it was flushed and synced before the rename: the close cannot take it back.
  std::fclose(work.stream);
  work.stream = nullptr;
  NoteWorkFileGone(work);
  if (error) {
    errno = error;
    return false;
  }
  return SyncFolder(FolderOf(work.target));
}

void DiscardWorkFile(WorkFile& work) {
  if (!work.stream) return;
  const int error = errno;
  std::fclose(work.stream);
  work.stream = nullptr;
  if (!work.streamed) unlink(work.path.c_str());
  NoteWorkFileGone(work);
  errno = error;
}

namespace {
bool WriteWhole(WorkFile& work, const void* bytes, size_t length) {
  if (length > 0 && std::fwrite(bytes, 1, length, work.stream) != length) {
    const int error = errno ? errno : EIO;
    DiscardWorkFile(work);
    errno = error;
    return false;
  }
  return CommitWorkFile(work);
}
}  // namespace

bool WriteWholeFile(const std::string& target, const void* bytes, size_t length) {
  WorkFile work;
  return OpenWorkFile(target, work) && WriteWhole(work, bytes, length);
}

bool WriteOutputFile(const std::string& target, const void* bytes, size_t length) {
  WorkFile work;
  return OpenOutputFile(target, work) && WriteWhole(work, bytes, length);
}
