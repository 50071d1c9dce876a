/*
 * Writes and reads the journal of a run: text records, one to a line, each closed by a check of
 * its own. The header comes first, then key, file, moment and before records in the order they
 * happened. ParseJournal rebuilds a run up to its last intact moment, JournalReplayScript turns
 * its keys into an input script, and the mismatch functions say why a journal does not fit the
 * present run or why its replay went another way. An empty answer from those means no difference
 * was found.
 */
#include "hosts/common/journal.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/common/film.h"
#include "hosts/common/key_names.h"
#include "hosts/common/read_file.h"
#include "hosts/common/sha256.h"
#include "machine/settings.h"

namespace {
constexpr const char* JournalFormat = "zanbrel-journal 1";
// The check is 16 hex digits, 64 bits, after one space at the end of the line.
constexpr size_t CheckLength = 16;
// The largest data file digested: far more than any the programs read.
constexpr size_t LargestDataFile = 64 << 20;

// The 64-bit FNV-1a hash: each byte is mixed in before the multiplication, so the order of the
// bytes counts as well as their values.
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
  // The size is tested first, since the subtraction would wrap round on a shorter line.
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

// Accepts a number only if it fills the whole text. The largest 64-bit value has 20 decimal
// digits, and errno catches those of 20 digits that are still too large. The test of the first
// character refuses the blanks and signs strtoull would skip or accept.
bool ReadUnsigned(const std::string& text, uint64_t& value, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, base);
  return errno == 0 && *end == 0 && std::isxdigit(static_cast<unsigned char>(text[0]));
}

// Splits at every single space, so two spaces in a row, or one at the end, give an empty word.
// ReadWrittenRecord relies on this for an empty file.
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


// Apart from Pause, a key is a nonzero code of seven bits with or without the extended flag; any
// other bit set makes it invalid.
bool ValidKey(uint16_t key) {
  return key == KeyPause || ((key & ~(KeyExtended | 0x7F)) == 0 && (key & 0x7F) != 0);
}

// The header's records, in their order, each after its word.
const char* const HeaderWords[] = {"version ", "program ", "folder ", "settings ", "clock ", "command "};

bool ReadHeaderRecord(size_t index, const std::string& record, JournalHeader& header) {
  const char* word = HeaderWords[index];
  if (!StartsWith(record, word)) return false;
  const std::string value = record.substr(std::strlen(word));
  // The null place belongs to the clock, the one field that is a number and is read below.
  std::string* fields[] = {&header.version, &header.program, &header.folder, &header.settings, nullptr, &header.command};
  if (fields[index]) {
    *fields[index] = value;
    return true;
  }
  uint64_t clock = 0;
  // A day has 24 times 360000 hundredths of a second, so the last value accepted is 8639999.
  if (!ReadUnsigned(value, clock) || clock >= 24u * 360000u) return false;
  header.clockHundredths = static_cast<uint32_t>(clock);
  return true;
}

bool ReadKeyRecord(const std::string& record, JournalKey& key) {
  const std::vector<std::string> words = Words(record);
  uint64_t when = 0, code = 0;
  // The code is checked against 16 bits before the casts, which would otherwise cut a larger one
  // down to a key that looks valid.
  if (words.size() != 4 || !ReadUnsigned(words[1], when) || !ReadUnsigned(words[2], code, 16) || code > 0xFFFF ||
      (words[3] != "d" && words[3] != "u") || !ValidKey(static_cast<uint16_t>(code)))
    return false;
  key = {when, static_cast<uint16_t>(code), words[3] == "d"};
  return true;
}

bool ReadMomentRecord(const std::string& record, JournalMoment& moment) {
  const std::vector<std::string> words = Words(record);
  uint64_t frame = 0, time = 0, digest = 0;
  // The digest must have its full 16 digits, as JournalMomentText writes it with leading zeros.
  if (words.size() != 4 || !ReadUnsigned(words[1], frame) || !ReadUnsigned(words[2], time) ||
      words[3].size() != 16 || !ReadUnsigned(words[3], digest, 16))
    return false;
  moment = {frame, time, digest};
  return true;
}

// The name is later joined to a folder's path, so a slash, "." and ".." are refused to keep it an
// entry of that folder. Twelve characters hold a DOS name of eight, a point and three.
bool ValidEntryName(const std::string& name) {
  return !name.empty() && name.size() <= 12 && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool ReadFileRecord(const std::string& record, JournalFile& file) {
  const std::vector<std::string> words = Words(record);
  if (words.size() != 3 || words[1].empty() || words[1].size() > 12 || words[2].size() != 64) return false;
  if (!ValidEntryName(words[1])) return false;
  file = {words[1], words[2]};
  return true;
}

bool ReadWrittenRecord(const std::string& record, HeldEntry& entry) {
  const std::vector<std::string> words = Words(record);
  if (words.size() != 3 || !ValidEntryName(words[1])) return false;
  // "absent" cannot be mistaken for contents, as it has letters that are no hex digits. An empty
  // file is written as "before NAME " with nothing after the space, which gives an empty third
  // word: present, with no bytes.
  entry = {words[1], words[2] != "absent", ""};
  if (!entry.present) return true;
  const std::string& hex = words[2];
  if (hex.size() % 2 != 0 || hex.size() > 2 * LargestWrittenEntry) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    uint64_t byte = 0;
    if (!ReadUnsigned(hex.substr(i, 2), byte, 16)) return false;
    entry.bytes += static_cast<char>(byte);
  }
  return true;
}

// The entry's bytes as the disk has them now: false when it cannot be read.
bool EntryNow(const std::string& path, HeldEntry& entry) {
  const int error = ReadRegularFile(path, LargestWrittenEntry, entry.bytes);
  entry.present = error == 0;
  // A missing file is a valid answer, not a failure, and must carry no bytes left from before.
  if (error == ENOENT) entry.bytes.clear();
  return error == 0 || error == ENOENT;
}

std::string SettingsText(const MachineSettings& machine) {
  char text[160];
  // Settings are compared as text, so the text must be exact: 17 significant digits tell any two
  // different doubles apart.
  std::snprintf(text, sizeof text, "cpu=%.17g heap=%u video=%d soundblaster=%d:%X:%u skipwaits=%d", machine.cpu,
                machine.heap, static_cast<int>(machine.video), machine.soundBlaster ? 1 : 0,
                machine.soundBlasterPort, machine.soundBlasterIrq, machine.skipBusyWaits ? 1 : 0);
  return text;
}

std::string FileDigest(const std::string& path) {
  std::string bytes;
  // An empty digest stands for a file that could not be read; it matches no recorded one, as
  // ReadFileRecord demands 64 characters.
  if (ReadRegularFile(path, LargestDataFile, bytes) != 0) return "";
  return Sha256Hex(bytes);
}

}  // namespace

std::string JournalUnescaped(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    // Needs the backslash and three more characters; a backslash that starts no such code is kept
    // as it is.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::sscanf(text.c_str() + i + 2, "%2X", &code) == 1) {
      plain += static_cast<char>(code);
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::string JournalLine(const std::string& record) {
  char check[CheckLength + 2];
  std::snprintf(check, sizeof check, " %016" PRIx64, RecordCheck(record.data(), record.size()));
  return record + check + "\n";
}

// The order must be that of HeaderWords, since the reader tells the records apart by their place.
// The folder is escaped here, while the command is written as given, already escaped by
// JournalCommandText.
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

std::string JournalWrittenText(const HeldEntry& entry) {
  std::string text = "before " + entry.name + " ";
  if (!entry.present) return JournalLine(text + "absent");
  static const char digits[] = "0123456789abcdef";
  for (unsigned char c : entry.bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return JournalLine(text);
}

// A press of key 1E after 1500 units of virtual time gives "key 1500 1E d" and its check.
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

// Reads line by line and keeps what the last good moment confirms. Keys and files wait in local
// lists until a moment arrives, and those still waiting at the end are dropped. A damaged or
// unfinished tail is accepted, as a run cut off in the middle of a write leaves one. On false, why
// holds the reason and journal may be partly filled.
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
    // A good line after a bad one means damage in the middle rather than a torn end, so the
    // journal is refused.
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
    // The count is 0 before the format line, 1 to 6 while the six header records are read, and 7
    // once the header is complete.
    if (header <= std::size(HeaderWords)) {
      if (!ReadHeaderRecord(header - 1, record, journal.header)) {
        why = "its header is damaged";
        return false;
      }
      ++header;
      // The length worth keeping ends after the header at first, and then after each moment; it
      // never covers records that no moment confirms.
      if (header > std::size(HeaderWords)) journal.keptLength = position;
      continue;
    }
    JournalKey key;
    JournalMoment moment;
    JournalFile file;
    HeldEntry entry;
    if (StartsWith(record, "before ") && ReadWrittenRecord(record, entry)) {
      // An entry is recorded as it was before its first write, so a second record would leave it
      // unclear which one to go by.
      for (const HeldEntry& kept : journal.written)
        if (kept.name == entry.name) {
          why = "it holds an entry twice";
          return false;
        }
      journal.written.push_back(entry);
    } else if (StartsWith(record, "key ") && ReadKeyRecord(record, key)) {
      if (key.when > LongestJournal) {
        why = "it is longer than a journal can be";
        return false;
      }
      keys.push_back(key);
    } else if (StartsWith(record, "moment ") && ReadMomentRecord(record, moment)) {
      // Two moments may share a time, but the frame number must rise.
      if (moment.time > LongestJournal || (journal.hasMoment && (moment.time < journal.last.time ||
                                                                 moment.frame <= journal.last.frame))) {
        why = "its moments are out of order";
        return false;
      }
      journal.hasMoment = true;
      journal.last = moment;
      journal.keptLength = position;
      // Entries recorded after the last moment stay in the list; this count tells them from those
      // before it.
      journal.writtenKept = journal.written.size();
      // Keys queued ahead of the moment (a script's) are kept for the moment they come by.
      std::vector<JournalKey> ahead;
      // With a moment at 5 seconds, a key at 4 seconds is taken and one at 7 seconds waits for a
      // later moment.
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
  // The sort must be stable: a press and a release at the same time have to stay in the order they
  // were recorded.
  std::stable_sort(journal.keys.begin(), journal.keys.end(),
                   [](const JournalKey& a, const JournalKey& b) { return a.when < b.when; });
  return true;
}

// Reads the folder from the fourth line, after the format, version and program, and looks at
// nothing beyond it, so it can answer for a journal that ParseJournal refuses. The folder is
// returned still escaped.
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

// Turns absolute times into waits between keys, which needs the keys sorted as ParseJournal leaves
// them. A press at 1000, a release at 3000 and a last moment at 5000 give waits of 1000, 2000 and
// 2000 ns.
std::string JournalReplayScript(const Journal& journal) {
  std::string script;
  VirtualTime at = 0;
  for (const JournalKey& key : journal.keys) {
    if (key.when > at) script += "wait " + std::to_string(key.when - at) + "ns\n";
    at = key.when;
    const char* name = NameOfKey(key.key);
    char code[8];
    std::snprintf(code, sizeof code, (key.key & KeyExtended) ? "#E0%02X" : "#%02X", key.key & 0x7F);
    // A key without a name is written by its code, with E0 in front for an extended one.
    script += std::string(key.down ? "down " : "up ") + (name ? name : code) + "\n";
  }
  // Runs on to the last moment, where JournalPictureMismatch has a digest to compare the picture
  // with.
  if (journal.last.time > at) script += "wait " + std::to_string(journal.last.time - at) + "ns\n";
  return script;
}

std::string JournalSettingsText(const MachineSettings& machine) { return SettingsText(machine); }

std::string JournalCommandText(int argc, char** argv) {
  std::string text;
  // Spaces inside an argument are escaped, so the plain ones between arguments keep "a b" apart
  // from "a" and "b".
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + Escaped(argv[i]);
  return text;
}

std::string JournalMismatch(const Journal& journal, const JournalHeader& now, const std::string& folder,
                            bool& forGood) {
  const JournalHeader& then = journal.header;
  // The settings and the command line are compared first, as another start may bring them back;
  // the differences after them count as lasting. The flag means something only when a reason is
  // returned.
  forGood = false;
  if (then.settings != now.settings) return "the PC's settings differ (" + then.settings + " then)";
  if (then.command != now.command) return "the command line differs";
  forGood = true;
  if (then.program != now.program) return "it is a journal of another program";
  // The journal's folder was read without unescaping, so the present one is escaped to compare
  // like with like.
  if (then.folder != Escaped(now.folder)) return "it is a journal of another folder";
  if (then.version != now.version) return "it was kept by another build of the game";
  // Files the game also wrote are passed over, because their contents may rightly differ by now;
  // JournalHeldReadMismatch checks those against the held bytes.
  for (const JournalFile& file : journal.files)
    if (std::none_of(journal.written.begin(), journal.written.end(),
                     [&](const HeldEntry& entry) { return entry.name == file.entry; }) &&
        FileDigest(folder + "/" + file.entry) != file.digest) return "the data file " + file.entry + " differs";
  return "";
}

std::string JournalHeldReadMismatch(const Journal& journal, const std::vector<HeldEntry>& held,
                                    const std::string& entry) {
  for (const HeldEntry& kept : held) {
    if (kept.name != entry) continue;
    const std::string digest = Sha256Hex(kept.bytes);
    // One match is enough: a file the game rewrites can be recorded with several digests in one
    // run.
    for (const JournalFile& file : journal.files)
      if (file.entry == entry && file.digest == digest) return "";
    return "the file " + entry + " was not as the game read it when replayed";
  }
  return "";
}

std::string JournalWrittenMismatch(const std::vector<HeldEntry>& replayed, const std::string& folder) {
  for (const HeldEntry& entry : replayed) {
    HeldEntry now;
    // Presence is compared as well as bytes, since an empty file and a missing one both have none.
    if (!EntryNow(folder + "/" + entry.name, now) || now.present != entry.present || now.bytes != entry.bytes)
      return "the file " + entry.name + " is not as the game left it";
  }
  return "";
}

std::string JournalPictureMismatch(const Journal& journal, const Frame& picture) {
  return FrameDigest(picture) == journal.last.digest ? "" : "its picture is not the same when replayed";
}

bool JournalFileRead(const std::string& entry, JournalFile& file) {
  // The entry is looked up in the current folder. One that cannot be read gives false and should
  // not be recorded, as its digest is empty.
  file = JournalFile{entry, FileDigest(entry)};
  return !file.digest.empty();
}

bool JournalEntryBeforeWrite(const std::string& entry, HeldEntry& before) {
  before = HeldEntry{entry, false, ""};
  // An entry that does not exist yet is a success, with present left false; false means its old
  // contents could not be learned.
  return EntryNow(entry, before);
}
