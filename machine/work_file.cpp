#include "machine/work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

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
}  // namespace

const char* WorkFileReason(int error) {
  return error == EINVAL ? "not a regular file" : std::strerror(error);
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
  std::string path = WorkPattern(target);
  const int descriptor = mkostemps(path.data(), WorkSuffixLength, O_CLOEXEC);
  if (descriptor < 0) return false;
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

bool CommitWorkFile(WorkFile& work) {
  if (!work.stream) {
    errno = EBADF;
    return false;
  }
  int error = std::ferror(work.stream) ? EIO : 0;
  if (!error && std::fflush(work.stream) != 0) error = errno;
  const int descriptor = fileno(work.stream);
  if (!error && fchmod(descriptor, work.mode) != 0) error = errno;
  if (!error && fsync(descriptor) != 0) error = errno;
  if (std::fclose(work.stream) != 0 && !error) error = errno;
  work.stream = nullptr;
  // What lies at the target may have changed while the work file was written.
  if (!error && !ReplaceableFile(work.target)) error = errno;
  if (!error && rename(work.path.c_str(), work.target.c_str()) != 0) error = errno;
  if (error) unlink(work.path.c_str());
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
  unlink(work.path.c_str());
  NoteWorkFileGone(work);
  errno = error;
}

bool WriteWholeFile(const std::string& target, const void* bytes, size_t length) {
  WorkFile work;
  if (!OpenWorkFile(target, work)) return false;
  if (length > 0 && std::fwrite(bytes, 1, length, work.stream) != length) {
    const int error = errno ? errno : EIO;
    DiscardWorkFile(work);
    errno = error;
    return false;
  }
  return CommitWorkFile(work);
}
