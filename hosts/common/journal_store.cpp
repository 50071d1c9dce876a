// The native store of journals (hosts/common/journal.h): files in the player's state folder,
// each held by a flock while a game writes it, made durable with fdatasync; the program's
// build read from its own notes; a new start by exec of the program itself.
#include "hosts/common/journal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "hosts/common/read_file.h"
#include "hosts/common/sha256.h"

namespace {
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}


// The first 16 hex digits of the hash, 64 bits, begin the name of every journal StartJournal
// makes, so TakeLatestJournal can pick out one folder's journals by file name alone.
std::string FolderDigest(const std::string& folder) { return Sha256Hex(folder).substr(0, 16); }

// Only differences between two readings mean anything. The monotonic clock keeps the sync interval
// right when the wall clock is set.
int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Makes each missing parent in turn, then the folder itself, open to its owner only; for
// "/home/u/s" it tries "/", "/home", "/home/u", then the whole path. A folder already there is no
// failure. On false, errno holds the reason.
bool MakeStoreFolder(const std::string& store) {
  for (size_t slash = 1; slash != std::string::npos; slash = store.find('/', slash + 1)) {
    const std::string part = store.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(store.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  // EEXIST also comes back for a plain file or a link, so the last part is looked at again; lstat
  // does not follow a link, which therefore counts as no folder.
  if (lstat(store.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// The text must be longer than the ending: a file named just ".journal" does not match.
bool EndsWith(const std::string& text, const char* ending) {
  const size_t length = std::strlen(ending);
  return text.size() > length && text.compare(text.size() - length, length, ending) == 0;
}

bool IsJournalName(const std::string& name) { return EndsWith(name, ".journal"); }

// Opens a journal of the store and takes its lock; -1 when it is not a regular file or a game
// holds it.
int HoldJournal(const std::string& path) {
  // O_NOFOLLOW refuses a link in the journal's place and O_NONBLOCK keeps the open from waiting on
  // a special file. The lock lasts as long as this descriptor stays open, and O_CLOEXEC ends it
  // when the program starts anew.
  const int descriptor = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat info{};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Reads from the start with pread, which leaves the file offset where it was. The limit is checked
// after each piece, so the text may exceed `most`: with 4096, a file of 100000 bytes gives up to
// 65536. A read error ends the text like the end of the file.
std::string ReadHeld(int descriptor, size_t most) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > most) break;
  }
  return text;
}

void CloseWriter(JournalWriter& writer) {
  if (writer.descriptor >= 0) close(writer.descriptor);
  writer.descriptor = -1;
}

// The linker's build ID among the notes of a loaded object, as hex ("" without one).
std::string BuildIdOf(const dl_phdr_info* info) {
  std::string id;
  for (int header = 0; header < info->dlpi_phnum && id.empty(); ++header) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[header];
    if (segment.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr);
    const uint8_t* end = at + segment.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      const uint8_t* name = at + sizeof(ElfW(Nhdr));
      // Names and descriptions are padded to 4 bytes, so a size of 5 takes up 8 while 20 stays 20.
      const uint8_t* description = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          description + note->n_descsz <= end) {
        for (uint32_t i = 0; i < note->n_descsz; ++i) {
          char digits[3];
          std::snprintf(digits, sizeof digits, "%02x", description[i]);
          id += digits;
        }
        // Leaves only the walk through the notes; the outer loop then stops because `id` is no
        // longer empty.
        break;
      }
      at = description + ((note->n_descsz + 3) & ~3u);
    }
  }
  return id;
}

// The build ID of the first object loaded: the program itself.
int FindBuildId(dl_phdr_info* info, size_t, void* found) {
  *static_cast<std::string*>(found) = BuildIdOf(info);
  return 1;  // the first object is the program itself
}

// The build ID of the object one of whose loaded segments holds an address.
struct LibrarySought {
  uintptr_t address = 0;
  std::string id;
  bool found = false;
};

// Called by dl_iterate_phdr for each loaded object; returning 1 ends the walk, 0 goes on to the
// next.
int FindLibraryBuildId(dl_phdr_info* info, size_t, void* sought) {
  LibrarySought& library = *static_cast<LibrarySought*>(sought);
  for (int header = 0; header < info->dlpi_phnum; ++header) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[header];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    // Subtracting after the first comparison avoids an overflow of start plus size. A segment at
    // 0x1000 of size 0x200 holds 0x11ff but not 0x1200.
    if (segment.p_type == PT_LOAD && library.address >= start && library.address - start < segment.p_memsz) {
      library.id = BuildIdOf(info);
      library.found = true;
      return 1;
    }
  }
  return 0;
}
}  // namespace

std::string JournalProgramBuild() {
  std::string id;
  dl_iterate_phdr(FindBuildId, &id);
  // The prefix keeps a linker's ID apart from the plain file hash used when there is none.
  if (!id.empty()) return "build-" + id;
  std::string bytes;
  if (ReadRegularFile("/proc/self/exe", 256 << 20, bytes) != 0) return "unknown";
  return Sha256Hex(bytes);
}

std::string JournalLibraryBuild(const void* inside) {
  LibrarySought library;
  library.address = reinterpret_cast<uintptr_t>(inside);
  dl_iterate_phdr(FindLibraryBuildId, &library);
  // No loaded segment holds the address, so there is no file to hash either.
  if (!library.found) return "";
  if (!library.id.empty()) return "build-" + library.id;
  Dl_info object{};
  std::string bytes;
  if (dladdr(inside, &object) == 0 || object.dli_fname == nullptr ||
      ReadRegularFile(object.dli_fname, 256 << 20, bytes) != 0)
    return "";
  return Sha256Hex(bytes);
}

// A relative path in either variable is passed over, as it would depend on the current directory;
// "" means there is no place for a store.
std::string JournalStoreFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return std::string(state) + "/zanbrel";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/state/zanbrel";
  return "";
}

// Removes journals, refused ones included, whose game folder no longer exists. One that a game
// holds is skipped, since its lock cannot be had.
void SweepJournals(const std::string& store) {
  DIR* folder = opendir(store.c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (!IsJournalName(name) && !EndsWith(name, ".journal.refused")) continue;
    const std::string path = store + "/" + name;
    const int descriptor = HoldJournal(path);
    if (descriptor < 0) continue;
    std::string gameFolder;
    struct stat info{};
    // Only ENOENT counts as gone: a folder that cannot be reached for another reason, or a journal
    // whose folder cannot be parsed, keeps the file.
    if (ParseJournalFolder(ReadHeld(descriptor, 4096), gameFolder) &&
        stat(JournalUnescaped(gameFolder).c_str(), &info) != 0 && errno == ENOENT)
      unlink(path.c_str());
    close(descriptor);
  }
  closedir(folder);
}

// Tries the folder's journals from the newest change to the oldest and takes the first whose lock
// is free. The writer then owns the descriptor and its lock; on false, `writer` and `text` are
// untouched.
bool TakeLatestJournal(const std::string& store, const std::string& folder, JournalWriter& writer, std::string& text) {
  DIR* listing = opendir(store.c_str());
  if (!listing) return false;
  const std::string prefix = FolderDigest(folder) + "-";
  std::vector<std::pair<int64_t, std::string>> found;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat info{};
    if (StartsWith(name, prefix.c_str()) && IsJournalName(name) && lstat((store + "/" + name).c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      found.emplace_back(static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, name);
  }
  closedir(listing);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [time, name] : found) {
    const std::string path = store + "/" + name;
    const int descriptor = HoldJournal(path);
    if (descriptor < 0) continue;
    writer = JournalWriter{};
    writer.descriptor = descriptor;
    writer.path = path;
    writer.lastSyncNs = MonotonicNs();
    text = ReadHeld(descriptor, LargestJournal);
    return true;
  }
  return false;
}

// On success the writer holds a new, locked journal with its header already written.
bool StartJournal(const std::string& store, const std::string& folder, const std::string& header, JournalWriter& writer) {
  if (!MakeStoreFolder(store)) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[64];
  // Seconds and nanoseconds have fixed widths: 1700000000 s and 5 ns in process 42 give
  // "-1700000000000000005-42.journal". O_EXCL below makes a name already in use fail instead of
  // overwriting it.
  std::snprintf(stamp, sizeof stamp, "-%010lld%09ld-%d.journal", static_cast<long long>(now.tv_sec), now.tv_nsec,
                static_cast<int>(getpid()));
  writer = JournalWriter{};
  writer.path = store + "/" + FolderDigest(folder) + stamp;
  writer.descriptor = open(writer.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (writer.descriptor < 0) return false;
  if (flock(writer.descriptor, LOCK_EX | LOCK_NB) != 0 || !WriteJournal(writer, header)) {
    // unlink and close may change errno, so the first reason is kept for the caller.
    const int error = errno;
    unlink(writer.path.c_str());
    CloseWriter(writer);
    errno = error;
    return false;
  }
  writer.lastSyncNs = MonotonicNs();
  SyncJournal(writer, true);
  return true;
}

bool CutJournal(JournalWriter& writer, size_t length) {
  // ftruncate does not move the file offset, and ReadHeld left it at the start; without the seek
  // the next write would overwrite the journal's head.
  if (ftruncate(writer.descriptor, static_cast<off_t>(length)) != 0 ||
      lseek(writer.descriptor, 0, SEEK_END) < 0) {
    writer.failed = true;
    return false;
  }
  return true;
}

// A write may take only part of the lines, so it goes on from `done`. After a failure the writer
// stays failed and refuses more, so nothing is added behind a line that may be cut short.
bool WriteJournal(JournalWriter& writer, const std::string& lines) {
  if (writer.descriptor < 0 || writer.failed) return false;
  size_t done = 0;
  while (done < lines.size()) {
    const ssize_t wrote = write(writer.descriptor, lines.data() + done, lines.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      writer.failed = true;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  writer.unsynced = true;
  return true;
}

void SyncJournal(JournalWriter& writer, bool now) {
  if (writer.descriptor < 0 || !writer.unsynced) return;
  const int64_t wall = MonotonicNs();
  // Unless forced, syncs lie at least half a second apart: after one at 10.0 s, a call at 10.3 s
  // returns with `unsynced` still set, and one at 10.5 s syncs.
  if (!now && wall - writer.lastSyncNs < 500000000) return;
  if (fdatasync(writer.descriptor) != 0) writer.failed = true;
  writer.lastSyncNs = wall;
  writer.unsynced = false;
}

void EndJournal(JournalWriter& writer) {
  if (writer.descriptor < 0) return;
  // The name goes while the lock is still held, so no other run can take the journal in between.
  unlink(writer.path.c_str());
  CloseWriter(writer);
}

// The file stays, and closing it frees the lock, so a later TakeLatestJournal can take it.
void LeaveJournal(JournalWriter& writer) {
  SyncJournal(writer, true);
  CloseWriter(writer);
}

void SetJournalAside(JournalWriter& writer) {
  if (writer.descriptor < 0) return;
  // The new ending hides the journal from TakeLatestJournal, while SweepJournals still finds it.
  rename(writer.path.c_str(), (writer.path + ".refused").c_str());
  CloseWriter(writer);
}

void SayJournalLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void StartProgramAnew(const char* program, int argc, char** argv) {
  // exec discards whatever is still buffered in stdout.
  std::fflush(stdout);
  // "--new" goes right after the program's name, so "game a b" becomes "game --new a b"; execv
  // needs the closing null pointer.
  std::vector<char*> arguments{argv[0], const_cast<char*>("--new")};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execv("/proc/self/exe", arguments.data());
  // Reached only when execv fails, as it does not return otherwise. _Exit then ends the process
  // without running exit handlers or static destructors.
  std::fprintf(stderr, "%s: cannot start again: %s\n", program, std::strerror(errno));
  std::_Exit(125);
}
