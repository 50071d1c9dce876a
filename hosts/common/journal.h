// The journal of a game: what decides a run of the PC from power-on, kept as the run goes, so
// that a run ended by anything but the player's own hand (a closed window, a stop signal,
// PC_TIMEOUT, a crash, a kill, a power cut) can be replayed to the same frame and handed back.
// The PC is deterministic: the same settings, the same time of day at power-on, the same data
// files and the same key events at the same virtual times give the same run, frame for frame.
//
// A journal is text, one record a line, each line ended by a check of its own (16 hex digits,
// a 64-bit FNV-1a digest of the record before it), so a torn tail is seen and cut off:
//   zanbrel-journal 1                    the format
//   version <digest of the program>      another build replays differently
//   program <name>                       folder <game folder, absolute>
//   settings <the PC's settings>         clock <hundredths of a second at power-on>
//   command <the program's command line, escaped>
//   file <entry> <SHA-256>               a data file as the program opened it for reading
//   before <entry> <hex bytes|absent>    an entry the program opened for writing, as it was
//                                        then (at most LargestWrittenEntry bytes), once
//   key <virtual ns> <key, hex> <d|u>    a key event, as a recording keeps it
//   moment <frame> <virtual ns> <digest> the picture of that frame (FrameDigest): a point the
//                                        journal can be replayed to
// The journal's last moment is the last moment record: the key events after it are not kept
// by a resume. A line that fails its check followed by a good one is damage beyond the tail.
// A journal is inputs only: nothing in it reaches the PC but its settings' own values, the
// clock, key events and the bytes of entries the program itself wrote (a replay reads and
// writes those in memory: HeldEntries); it is bounded in size (LargestJournal) and in virtual time
// (LongestJournal).
//
// The same header serves the native store below and any host that keeps its journal elsewhere
// (the page's storage, a libretro core's save state): JournalHeaderText, JournalKeyText and
// JournalMomentText make records; ParseJournal reads them back; JournalReplayScript turns a
// journal into the script that replays it (hosts/common/script.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"

constexpr size_t LargestJournal = 16 << 20;                          // bytes
constexpr VirtualTime LongestJournal = 12ull * 3600 * 1000000000ull;  // 12 hours of play
// The largest entry a journal keeps as it was before a write: a larger one ends the journal.
constexpr size_t LargestWrittenEntry = 64 << 10;

struct JournalFile {
  std::string entry;   // the name in the game folder
  std::string digest;  // SHA-256, hex
};

// What a journal's header holds: what must be the same for a replay to give the same run.
struct JournalHeader {
  std::string version;
  std::string program;
  std::string folder;
  std::string settings;
  uint32_t clockHundredths = 0;
  std::string command;
};

struct JournalKey {
  VirtualTime when = 0;
  uint16_t key = 0;
  bool down = false;
};

struct JournalMoment {
  uint64_t frame = 0;
  VirtualTime time = 0;
  uint64_t digest = 0;
};

struct Journal {
  JournalHeader header;
  std::vector<JournalFile> files;  // read before the last moment
  std::vector<JournalKey> keys;    // up to the last moment
  bool hasMoment = false;
  JournalMoment last;
  // The entries the run wrote, as they were before its first write of each (all the journal
  // holds, the first `writtenKept` of them before the last moment).
  std::vector<HeldEntry> written;
  size_t writtenKept = 0;
  size_t keptLength = 0;  // bytes up to the end of the last moment's line: the rest is cut
};

// A value of the header as it was before it was kept on its line (its escapes undone).
std::string JournalUnescaped(const std::string& value);

// One record as a line of the journal, its check appended.
std::string JournalLine(const std::string& record);
std::string JournalHeaderText(const JournalHeader& header);
std::string JournalFileText(const JournalFile& file);
std::string JournalWrittenText(const HeldEntry& entry);
// A data file as the program opened it for reading (false when it cannot be read).
bool JournalFileRead(const std::string& entry, JournalFile& file);
// An entry the program opens for writing, as it is before the write (absent when there is
// none); false when it cannot be kept so (larger than LargestWrittenEntry, or not a regular file).
bool JournalEntryBeforeWrite(const std::string& entry, HeldEntry& before);
std::string JournalKeyText(const JournalKey& key);
std::string JournalMomentText(const JournalMoment& moment);

// Reads a journal's text. Damage beyond the tail, a journal too large or too long, or records
// out of order are refused, with the reason in `why`; a torn tail is cut off.
bool ParseJournal(const std::string& text, Journal& journal, std::string& why);
// The first records only, as far as the folder (for the sweep of journals of folders gone).
bool ParseJournalFolder(const std::string& text, std::string& folder);

// The script (hosts/common/script.h) that gives the journal's key events at their times and
// then waits until its last moment.
std::string JournalReplayScript(const Journal& journal);

// The build of the program running, as the header keeps it: the linker's build ID read from
// the program's own notes in memory, or without one the digest of the program's file.
std::string JournalProgramBuild();
// The build of the library loaded into the process that holds `inside` (a function of its
// own), as the header keeps it: its build ID, or without one the digest of its file ("" when
// nothing loaded holds it or its file cannot be read).
std::string JournalLibraryBuild(const void* inside);
// The PC's settings and the command line as the header keeps them.
struct MachineSettings;
std::string JournalSettingsText(const MachineSettings& machine);
std::string JournalCommandText(int argc, char** argv);

// Why the journal cannot be replayed here, or "": its program, version, settings or command
// line differ from this run's, or a data file it read is not the same now (read from `folder`;
// an entry the run wrote is checked by the replay instead: JournalWrittenMismatch).
// `forGood` tells whether it never can be (another build, a data file changed) or only not
// in this run (the PC's settings or the command line differ: a start with the journal's may).
std::string JournalMismatch(const Journal& journal, const JournalHeader& now, const std::string& folder,
                            bool& forGood);
// Why the entries a replay wrote, as it ends with them (`replayed`), show it is not the run the
// journal kept: an entry not as the disk has it now in `folder` (the run's own write, or a
// later one of another game). "" when every one is.
std::string JournalWrittenMismatch(const std::vector<HeldEntry>& replayed, const std::string& folder);
// Why a replay's read of `entry` from the entries it holds (`held`) shows it is not the run the
// journal kept: the bytes held are none the run read there. "" when they are one, or when the
// entry is not held.
std::string JournalHeldReadMismatch(const Journal& journal, const std::vector<HeldEntry>& held,
                                    const std::string& entry);
// Why the picture a replay came to at the journal's last moment shows it is not the run the
// journal kept, or "" when it is the moment's own.
std::string JournalPictureMismatch(const Journal& journal, const Frame& picture);

// ---- The store -----------------------------------------------------------------------------
// Natively (journal_store.cpp) $XDG_STATE_HOME/zanbrel (default ~/.local/state/zanbrel): one
// journal a running game, named for its game folder (FOLDERDIGEST-STAMP.journal), held (flock)
// by the game that writes it. The page has a store of its own with the same calls, in the
// browser's storage (hosts/web/web_journal.cpp).

// The store's folder ("" when there is no home to put it in).
std::string JournalStoreFolder();
// Removes the journals that no game holds (and those set aside) whose game folders no longer
// exist.
void SweepJournals(const std::string& store);

// A journal open for writing: its records go to the file as they come; it is made durable
// (fdatasync) at a moment half a second or more after the last time, when a data file is first
// read (a level begins), and at the end.
struct JournalWriter {
  int descriptor = -1;
  std::string path;
  bool failed = false;
  int64_t lastSyncNs = 0;   // wall clock (monotonic) of the last sync
  bool unsynced = false;
};

// The latest journal of `folder` that no game holds, opened and held: false when there is none.
// `text` gets its contents (at most LargestJournal bytes).
bool TakeLatestJournal(const std::string& store, const std::string& folder, JournalWriter& writer,
                       std::string& text);
// A new journal for `folder`, its header written: false, with errno set, when it cannot be made.
bool StartJournal(const std::string& store, const std::string& folder, const std::string& header,
                  JournalWriter& writer);
// Cuts a journal taken to `length` bytes (its last moment) to go on writing after it.
bool CutJournal(JournalWriter& writer, size_t length);
// Appends records; false once a write has failed (the journal is then kept as far as it got).
bool WriteJournal(JournalWriter& writer, const std::string& lines);
// Makes what is written durable when half a second has passed since the last time (or `now`).
void SyncJournal(JournalWriter& writer, bool now);
// The game ended by the player's hand: the journal goes.
void EndJournal(JournalWriter& writer);
// Any other end: the journal stays, durable, for the next start.
void LeaveJournal(JournalWriter& writer);
// A journal refused: set aside as NAME.refused (the last one refused of that name is replaced),
// so that nothing is lost and the next start does not try it again.
void SetJournalAside(JournalWriter& writer);
// A line about the journal, for the player (natively on standard error).
void SayJournalLine(const std::string& line);
// The program (named `program` in what is said) starts again from power-on as a new game, with
// `argv` and --new: natively its own file run again in its place (this never returns); the
// page ends the run under way, which then starts anew, and this returns.
void StartProgramAnew(const char* program, int argc, char** argv);
