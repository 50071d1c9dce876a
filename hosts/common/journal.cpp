#include "hosts/common/journal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hosts/common/film.h"
#include "hosts/common/key_names.h"
#include "hosts/common/read_file.h"
#include "hosts/common/sha256.h"
#include "machine/settings.h"

namespace {
constexpr const char* JournalFormat = "zanbrel-journal 1";
constexpr size_t CheckLength = 16;
// The largest data file digested: far more than any the programs read.
constexpr size_t LargestDataFile = 64 << 20;

uint64_t RecordCheck(const char* text, size_t length) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<uint8_t>(text[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The record of a line whose check holds, else false.
bool CheckedRecord(const std::string& line, std::string& record) {
  if (line.size() < CheckLength + 1 || line[line.size() - CheckLength - 1] != ' ') return false;
  const size_t length = line.size() - CheckLength - 1;
  char check[CheckLength + 1];
  std::snprintf(check, sizeof check, "%016" PRIx64, RecordCheck(line.data(), length));
  if (line.compare(length + 1, CheckLength, check) != 0) return false;
  record = line.substr(0, length);
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool ReadUnsigned(const std::string& text, uint64_t& value, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, base);
  return errno == 0 && *end == 0 && std::isxdigit(static_cast<unsigned char>(text[0]));
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t space = text.find(' ', start);
    words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

// A value of the header kept on one line: bytes outside printable ASCII, the backslash and
// the space as \xHH.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (unsigned char c : text) {
    if (c > ' ' && c < 0x7F && c != '\\') {
      escaped += static_cast<char>(c);
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      escaped += code;
    }
  }
  return escaped;
}

std::string Unescaped(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::sscanf(text.c_str() + i + 2, "%2X", &code) == 1) {
      plain += static_cast<char>(code);
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

bool ValidKey(uint16_t key) {
  return key == KeyPause || ((key & ~(KeyExtended | 0x7F)) == 0 && (key & 0x7F) != 0);
}

// The header's records, in their order, each after its word.
const char* const HeaderWords[] = {"version ", "program ", "folder ", "settings ", "clock ", "command "};

bool ReadHeaderRecord(size_t index, const std::string& record, JournalHeader& header) {
  const char* word = HeaderWords[index];
  if (!StartsWith(record, word)) return false;
  const std::string value = record.substr(std::strlen(word));
  std::string* fields[] = {&header.version, &header.program, &header.folder, &header.settings, nullptr, &header.command};
  if (fields[index]) {
    *fields[index] = value;
    return true;
  }
  uint64_t clock = 0;
  if (!ReadUnsigned(value, clock) || clock >= 24u * 360000u) return false;
  header.clockHundredths = static_cast<uint32_t>(clock);
  return true;
}

bool ReadKeyRecord(const std::string& record, JournalKey& key) {
  const std::vector<std::string> words = Words(record);
  uint64_t when = 0, code = 0;
  if (words.size() != 4 || !ReadUnsigned(words[1], when) || !ReadUnsigned(words[2], code, 16) || code > 0xFFFF ||
      (words[3] != "d" && words[3] != "u") || !ValidKey(static_cast<uint16_t>(code)))
    return false;
  key = {when, static_cast<uint16_t>(code), words[3] == "d"};
  return true;
}

bool ReadMomentRecord(const std::string& record, JournalMoment& moment) {
  const std::vector<std::string> words = Words(record);
  uint64_t frame = 0, time = 0, digest = 0;
  if (words.size() != 4 || !ReadUnsigned(words[1], frame) || !ReadUnsigned(words[2], time) ||
      words[3].size() != 16 || !ReadUnsigned(words[3], digest, 16))
    return false;
  moment = {frame, time, digest};
  return true;
}

bool ReadFileRecord(const std::string& record, JournalFile& file) {
  const std::vector<std::string> words = Words(record);
  if (words.size() != 3 || words[1].empty() || words[1].size() > 12 || words[2].size() != 64) return false;
  if (words[1].find('/') != std::string::npos || words[1] == "." || words[1] == "..") return false;
  file = {words[1], words[2]};
  return true;
}

std::string SettingsText(const MachineSettings& machine) {
  char text[160];
  std::snprintf(text, sizeof text, "cpu=%.17g heap=%u video=%d soundblaster=%d:%X:%u skipwaits=%d", machine.cpu,
                machine.heap, static_cast<int>(machine.video), machine.soundBlaster ? 1 : 0,
                machine.soundBlasterPort, machine.soundBlasterIrq, machine.skipBusyWaits ? 1 : 0);
  return text;
}

std::string FileDigest(const std::string& path) {
  std::string bytes;
  if (ReadRegularFile(path, LargestDataFile, bytes) != 0) return "";
  return Sha256Hex(bytes);
}

std::string FolderDigest(const std::string& folder) { return Sha256Hex(folder).substr(0, 16); }

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool MakeStoreFolder(const std::string& store) {
  for (size_t slash = 1; slash != std::string::npos; slash = store.find('/', slash + 1)) {
    const std::string part = store.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(store.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  if (lstat(store.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

bool EndsWith(const std::string& text, const char* ending) {
  const size_t length = std::strlen(ending);
  return text.size() > length && text.compare(text.size() - length, length, ending) == 0;
}

bool IsJournalName(const std::string& name) { return EndsWith(name, ".journal"); }

// Opens a journal of the store and takes its lock; -1 when it is not a regular file or a game
// holds it.
int HoldJournal(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat info{};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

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
      const uint8_t* description = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          description + note->n_descsz <= end) {
        for (uint32_t i = 0; i < note->n_descsz; ++i) {
          char digits[3];
          std::snprintf(digits, sizeof digits, "%02x", description[i]);
          id += digits;
        }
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

int FindLibraryBuildId(dl_phdr_info* info, size_t, void* sought) {
  LibrarySought& library = *static_cast<LibrarySought*>(sought);
  for (int header = 0; header < info->dlpi_phnum; ++header) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[header];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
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
  if (!id.empty()) return "build-" + id;
  std::string bytes;
  if (ReadRegularFile("/proc/self/exe", 256 << 20, bytes) != 0) return "unknown";
  return Sha256Hex(bytes);
}

std::string JournalLibraryBuild(const void* inside) {
  LibrarySought library;
  library.address = reinterpret_cast<uintptr_t>(inside);
  dl_iterate_phdr(FindLibraryBuildId, &library);
  if (!library.found) return "";
  if (!library.id.empty()) return "build-" + library.id;
  Dl_info object{};
  std::string bytes;
  if (dladdr(inside, &object) == 0 || object.dli_fname == nullptr ||
      ReadRegularFile(object.dli_fname, 256 << 20, bytes) != 0)
    return "";
  return Sha256Hex(bytes);
}

std::string JournalLine(const std::string& record) {
  char check[CheckLength + 2];
  std::snprintf(check, sizeof check, " %016" PRIx64, RecordCheck(record.data(), record.size()));
  return record + check + "\n";
}

std::string JournalHeaderText(const JournalHeader& header) {
  std::string text = JournalLine(JournalFormat);
  text += JournalLine("version " + header.version);
  text += JournalLine("program " + header.program);
  text += JournalLine("folder " + Escaped(header.folder));
  text += JournalLine("settings " + header.settings);
  text += JournalLine("clock " + std::to_string(header.clockHundredths));
  text += JournalLine("command " + header.command);
  return text;
}

std::string JournalFileText(const JournalFile& file) { return JournalLine("file " + file.entry + " " + file.digest); }

std::string JournalKeyText(const JournalKey& key) {
  char text[64];
  std::snprintf(text, sizeof text, "key %" PRIu64 " %X %c", static_cast<uint64_t>(key.when), key.key, key.down ? 'd' : 'u');
  return JournalLine(text);
}

std::string JournalMomentText(const JournalMoment& moment) {
  char text[80];
  std::snprintf(text, sizeof text, "moment %" PRIu64 " %" PRIu64 " %016" PRIx64, moment.frame,
                static_cast<uint64_t>(moment.time), moment.digest);
  return JournalLine(text);
}

bool ParseJournal(const std::string& text, Journal& journal, std::string& why) {
  journal = Journal{};
  if (text.size() > LargestJournal) {
    why = "it is larger than a journal can be";
    return false;
  }
  std::vector<JournalKey> keys;
  std::vector<JournalFile> files;
  size_t header = 0, position = 0;
  bool broken = false;
  while (position < text.size()) {
    const size_t end = text.find('\n', position);
    if (end == std::string::npos) break;  // a line not ended: the torn tail
    std::string record;
    const bool good = CheckedRecord(text.substr(position, end - position), record);
    if (broken && good) {
      why = "it is damaged before its end";
      return false;
    }
    if (!good) broken = true;
    position = end + 1;
    if (broken) continue;
    if (header == 0) {
      if (record != JournalFormat) {
        why = "it is not a journal of this kind";
        return false;
      }
      ++header;
      continue;
    }
    if (header <= std::size(HeaderWords)) {
      if (!ReadHeaderRecord(header - 1, record, journal.header)) {
        why = "its header is damaged";
        return false;
      }
      ++header;
      if (header > std::size(HeaderWords)) journal.keptLength = position;
      continue;
    }
    JournalKey key;
    JournalMoment moment;
    JournalFile file;
    if (StartsWith(record, "key ") && ReadKeyRecord(record, key)) {
      if (key.when > LongestJournal) {
        why = "it is longer than a journal can be";
        return false;
      }
      keys.push_back(key);
    } else if (StartsWith(record, "moment ") && ReadMomentRecord(record, moment)) {
      if (moment.time > LongestJournal || (journal.hasMoment && (moment.time < journal.last.time ||
                                                                 moment.frame <= journal.last.frame))) {
        why = "its moments are out of order";
        return false;
      }
      journal.hasMoment = true;
      journal.last = moment;
      journal.keptLength = position;
      // Keys queued ahead of the moment (a script's) are kept for the moment they come by.
      std::vector<JournalKey> ahead;
      for (const JournalKey& kept : keys) (kept.when <= moment.time ? journal.keys : ahead).push_back(kept);
      keys.swap(ahead);
      journal.files.insert(journal.files.end(), files.begin(), files.end());
      files.clear();
    } else if (StartsWith(record, "file ") && ReadFileRecord(record, file)) {
      files.push_back(file);
    } else {
      why = "it holds a record of no known kind";
      return false;
    }
  }
  if (header <= std::size(HeaderWords)) {
    why = "its header is cut short";
    return false;
  }
  std::stable_sort(journal.keys.begin(), journal.keys.end(),
                   [](const JournalKey& a, const JournalKey& b) { return a.when < b.when; });
  return true;
}

bool ParseJournalFolder(const std::string& text, std::string& folder) {
  size_t position = 0;
  for (int line = 0; line < 4; ++line) {
    const size_t end = text.find('\n', position);
    if (end == std::string::npos) return false;
    std::string record;
    if (!CheckedRecord(text.substr(position, end - position), record)) return false;
    position = end + 1;
    if (line == 3) {
      if (!StartsWith(record, "folder ")) return false;
      folder = record.substr(7);
      return true;
    }
  }
  return false;
}

std::string JournalReplayScript(const Journal& journal) {
  std::string script;
  VirtualTime at = 0;
  for (const JournalKey& key : journal.keys) {
    if (key.when > at) script += "wait " + std::to_string(key.when - at) + "ns\n";
    at = key.when;
    const char* name = NameOfKey(key.key);
    char code[8];
    std::snprintf(code, sizeof code, (key.key & KeyExtended) ? "#E0%02X" : "#%02X", key.key & 0x7F);
    script += std::string(key.down ? "down " : "up ") + (name ? name : code) + "\n";
  }
  if (journal.last.time > at) script += "wait " + std::to_string(journal.last.time - at) + "ns\n";
  return script;
}

std::string JournalSettingsText(const MachineSettings& machine) { return SettingsText(machine); }

std::string JournalCommandText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + Escaped(argv[i]);
  return text;
}

std::string JournalMismatch(const Journal& journal, const JournalHeader& now, const std::string& folder,
                            bool& forGood) {
  const JournalHeader& then = journal.header;
  forGood = false;
  if (then.settings != now.settings) return "the PC's settings differ (" + then.settings + " then)";
  if (then.command != now.command) return "the command line differs";
  forGood = true;
  if (then.program != now.program) return "it is a journal of another program";
  if (then.folder != Escaped(now.folder)) return "it is a journal of another folder";
  if (then.version != now.version) return "it was kept by another build of the game";
  for (const JournalFile& file : journal.files)
    if (FileDigest(folder + "/" + file.entry) != file.digest) return "the data file " + file.entry + " differs";
  return "";
}

std::string JournalPictureMismatch(const Journal& journal, const Frame& picture) {
  return FrameDigest(picture) == journal.last.digest ? "" : "its picture is not the same when replayed";
}

std::string JournalStoreFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return std::string(state) + "/zanbrel";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/state/zanbrel";
  return "";
}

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
    if (ParseJournalFolder(ReadHeld(descriptor, 4096), gameFolder) &&
        stat(Unescaped(gameFolder).c_str(), &info) != 0 && errno == ENOENT)
      unlink(path.c_str());
    close(descriptor);
  }
  closedir(folder);
}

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

bool StartJournal(const std::string& store, const std::string& folder, const std::string& header, JournalWriter& writer) {
  if (!MakeStoreFolder(store)) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%010lld%09ld-%d.journal", static_cast<long long>(now.tv_sec), now.tv_nsec,
                static_cast<int>(getpid()));
  writer = JournalWriter{};
  writer.path = store + "/" + FolderDigest(folder) + stamp;
  writer.descriptor = open(writer.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (writer.descriptor < 0) return false;
  if (flock(writer.descriptor, LOCK_EX | LOCK_NB) != 0 || !WriteJournal(writer, header)) {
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
  if (ftruncate(writer.descriptor, static_cast<off_t>(length)) != 0 ||
      lseek(writer.descriptor, 0, SEEK_END) < 0) {
    writer.failed = true;
    return false;
  }
  return true;
}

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
  if (!now && wall - writer.lastSyncNs < 500000000) return;
  if (fdatasync(writer.descriptor) != 0) writer.failed = true;
  writer.lastSyncNs = wall;
  writer.unsynced = false;
}

void EndJournal(JournalWriter& writer) {
  if (writer.descriptor < 0) return;
  unlink(writer.path.c_str());
  CloseWriter(writer);
}

void LeaveJournal(JournalWriter& writer) {
  SyncJournal(writer, true);
  CloseWriter(writer);
}

void SetJournalAside(JournalWriter& writer) {
  if (writer.descriptor < 0) return;
  rename(writer.path.c_str(), (writer.path + ".refused").c_str());
  CloseWriter(writer);
}
