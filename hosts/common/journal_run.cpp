#include "hosts/common/journal_run.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/journal.h"
#include "machine/settings.h"

namespace {
enum class JournalChoice { On, New, Off };
JournalChoice Choice = JournalChoice::On;
const char* Program = "";
std::string Store;
std::string GameFolder;
JournalWriter Writer;
bool Keeping = false;

// The resume under way.
Journal Resumed;
bool Resuming = false;
bool Replaying = false;
size_t ReplayedKeysToSkip = 0;
void (*HandedOver)(const Frame& picture) = nullptr;
VirtualTime ResumedAt = 0;
// The program's command line, to start it again (its array need not end with a null pointer).
char** Arguments = nullptr;
int ArgumentCount = 0;

// Key events are written once their time has come, so that a journal holds no key ahead of
// its last moment (a script queues its keys ahead).
std::vector<JournalKey> KeysAhead;
void (*ListenerBefore)(VirtualTime, uint16_t, bool) = nullptr;
void (*FileListenerBefore)(const std::string&, bool) = nullptr;
// The data files written into the journal so far (each once).
std::vector<JournalFile> FilesKept;
// The entries the program opened for writing whose bytes before are in the journal.
std::vector<std::string> WrittenKept;
constexpr VirtualTime MomentSpacing = 1000000000;  // a moment each virtual second

std::string CurrentFolder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? path : "";
}

JournalHeader HeaderNow(const MachineSettings& machine, int argc, char** argv) {
  JournalHeader header;
  header.version = JournalProgramBuild();
  header.program = Program;
  header.folder = GameFolder;
  header.settings = JournalSettingsText(machine);
  header.clockHundredths = machine.clockHundredths;
  header.command = JournalCommandText(argc, argv);
  return header;
}

void SayRefused(const std::string& why) {
  SayJournalLine(std::string(Program) + ": the game left unfinished here is not resumed, " + why +
                 "; a new game starts (the old journal is kept as " + Writer.path + ".refused).");
}

void SayNotNow(const std::string& why) {
  SayJournalLine(std::string(Program) + ": the game left unfinished here is not resumed, " + why +
                 "; a new game starts (the old journal stays for a start like its own: " + Writer.path + ").");
}

// The journal cannot be written (a full disk): said once, and kept as far as it got.
void NoteWriteFailure() {
  if (!Keeping) return;
  Keeping = false;
  SayJournalLine(std::string(Program) + ": the journal " + Writer.path +
                 " cannot be written any more: this game cannot be resumed past here.");
  LeaveJournal(Writer);
}

void Write(const std::string& lines) {
  if (Keeping && !WriteJournal(Writer, lines)) NoteWriteFailure();
}

void WriteKeysDue(VirtualTime now) {
  size_t kept = 0;
  for (const JournalKey& key : KeysAhead) {
    if (key.when <= now) Write(JournalKeyText(key));
    else KeysAhead[kept++] = key;
  }
  KeysAhead.resize(kept);
}

void JournalKeyEvent(VirtualTime when, uint16_t key, bool down) {
  if (ListenerBefore) ListenerBefore(when, key, down);
  if (ReplayedKeysToSkip > 0) {
    --ReplayedKeysToSkip;
    return;
  }
  if (!Keeping) return;
  KeysAhead.push_back({when, key, down});
  if (when <= MachineTime()) WriteKeysDue(MachineTime());
}

void StartAnew(const std::string& why);

// The program opens an entry for writing (a game's result entering the table): the journal
// keeps the entry as it was, once, so that a replay reads and writes it in memory from those
// bytes, never the disk's. An entry that cannot be kept so (larger than a journal keeps it, or
// not a regular file) ends the journal there: a replay past it would write it again.
void KeepWrittenEntry(const std::string& entry) {
  for (const std::string& kept : WrittenKept)
    if (kept == entry) return;
  HeldEntry before;
  if (!JournalEntryBeforeWrite(entry, before)) {
    Keeping = false;
    EndJournal(Writer);
    return;
  }
  WrittenKept.push_back(entry);
  Write(JournalWrittenText(before));
  SyncJournal(Writer, true);
}

// A replay reads an entry it holds: the bytes must be ones the run read there.
void CheckHeldRead(const std::string& entry) {
  const std::string why = JournalHeldReadMismatch(Resumed, HeldEntries, entry);
  if (!why.empty()) StartAnew(why);
}

// A file opened for reading is a data file the run depends on; one opened for writing is kept
// as it was before (KeepWrittenEntry).
void JournalFileOpened(const std::string& entry, bool writing) {
  if (FileListenerBefore) FileListenerBefore(entry, writing);
  if (Replaying && !writing) CheckHeldRead(entry);
  if (!Keeping || Replaying) return;
  if (writing) return KeepWrittenEntry(entry);
  JournalFile file;
  if (!JournalFileRead(entry, file)) return;
  for (const JournalFile& kept : FilesKept)
    if (kept.entry == file.entry && kept.digest == file.digest) return;
  FilesKept.push_back(file);
  Write(JournalFileText(file));
  SyncJournal(Writer, true);  // a level begins: what came before is kept for good
}

// A refusal found only once the replay has run: the journal is set aside and the program
// starts again from power-on, as a new game (where the store ends the run instead, this run
// keeps no more journal).
void StartAnew(const std::string& why) {
  SayRefused(why);
  SetJournalAside(Writer);
  Replaying = Keeping = false;
  HeldEntries.clear();
  StartProgramAnew(Program, ArgumentCount, Arguments);
}

void HandOver(const Frame& frame) {
  std::string why = JournalPictureMismatch(Resumed, frame);
  if (why.empty()) why = JournalWrittenMismatch(HeldEntries, GameFolder);
  if (!why.empty()) return StartAnew(why);
  // From here the program reads and writes the disk, which has what the run wrote.
  HeldEntries.clear();
  Replaying = false;
  // The journal goes on after its last moment: what came after it was not replayed.
  if (!CutJournal(Writer, Resumed.keptLength)) NoteWriteFailure();
  ResumedAt = frame.time;
  const double seconds = static_cast<double>(frame.time) / 1e9;
  char into[32];
  std::snprintf(into, sizeof into, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds) % 60);
  SayJournalLine(std::string(Program) + ": the game left unfinished goes on where it stopped, " + into +
                 " into the run; paused: press a key to go on.");
  if (HandedOver) HandedOver(frame);
}

// The picture at a moment, as a snap takes it.
Frame MomentPicture;

// The moments lie on the first retrace of each virtual second: a game handed over there goes
// on from a whole frame.
VirtualTime MomentAfter(VirtualTime time) {
  const VirtualTime second = (time / MomentSpacing + 1) * MomentSpacing;
  return (second + FramePeriod - 1) / FramePeriod * FramePeriod;
}

// Once a virtual second the picture's digest goes into the journal: a point a resume can go
// back to. The same moments come in the replay, on the same times; the last one hands over.
void MomentDue(VirtualTime due) {
  if (!Keeping) return;
  ScheduleHostEvent(MomentAfter(due), MomentDue);
  if (Replaying) {
    if (due < Resumed.last.time) return;
    if (due > Resumed.last.time) return StartAnew("its last moment never came when replayed");
    ScanOutFrame(MomentPicture);
    HandOver(MomentPicture);
    return;
  }
  ScanOutFrame(MomentPicture);
  WriteKeysDue(due);
  Write(JournalMomentText({MomentPicture.number, due, FrameDigest(MomentPicture)}));
  SyncJournal(Writer, false);
}
}  // namespace

void ReadJournalChoice(int& argc, char** argv, const char* program, bool game) {
  Program = program;
  if (!game) {
    Choice = JournalChoice::Off;
    return;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--new") == 0) {
    Choice = JournalChoice::New;
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (HostSettings.journal == "off") Choice = JournalChoice::Off;
  else if (HostSettings.journal == "new") Choice = JournalChoice::New;
}

bool KeepsJournal() { return Choice != JournalChoice::Off; }

// A resume's script: the journal's replay, then the Pause key, then the run's own script (its
// clock line left out: the journal's clock is the PC's).
std::string ResumeScript(const std::string& replay, const std::string& script) {
  std::string own = script;
  size_t start = 0;
  while (start < own.size()) {
    const size_t end = own.find('\n', start);
    const std::string line = own.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] != '#') {
      if (line.compare(first, 5, "clock") == 0) own.replace(start, line.size(), "");
      break;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return replay + own;
}

bool PrepareResume(MachineSettings& machine, int argc, char** argv, std::string& script) {
  Arguments = argv;
  ArgumentCount = argc;
  if (!KeepsJournal()) return false;
  Store = JournalStoreFolder();
  GameFolder = CurrentFolder();
  if (Store.empty() || GameFolder.empty()) return false;
  SweepJournals(Store);
  if (Choice == JournalChoice::New) return false;
  std::string text;
  if (!TakeLatestJournal(Store, GameFolder, Writer, text)) return false;
  std::string why;
  if (!ParseJournal(text, Resumed, why)) {
    SayRefused(why);
    SetJournalAside(Writer);
    return false;
  }
  if (!Resumed.hasMoment) {  // killed before its first moment: nothing to go back to
    EndJournal(Writer);
    return false;
  }
  bool forGood = false;
  why = JournalMismatch(Resumed, HeaderNow(machine, argc, argv), GameFolder, forGood);
  if (!why.empty() && forGood) {
    SayRefused(why);
    SetJournalAside(Writer);
    return false;
  }
  if (!why.empty()) {  // a start with the journal's own settings may resume it: it stays
    SayNotNow(why);
    LeaveJournal(Writer);
    return false;
  }
  machine.clockSet = true;
  machine.clockHundredths = Resumed.header.clockHundredths;
  Resuming = true;
  ResumedAt = Resumed.last.time;
  script = ResumeScript(JournalReplayScript(Resumed) + "down Pause\n", script);
  return true;
}

void StartJournalKeeping(const MachineSettings& machine, int argc, char** argv, void (*handedOver)(const Frame&)) {
  if (!KeepsJournal() || Store.empty() || GameFolder.empty()) return;
  HandedOver = handedOver;
  if (Resuming) {
    Keeping = true;
    FilesKept = Resumed.files;
    for (size_t i = 0; i < Resumed.writtenKept; ++i) WrittenKept.push_back(Resumed.written[i].name);
    HeldEntries = Resumed.written;
    Replaying = true;
    ReplayedKeysToSkip = Resumed.keys.size();
  } else {
    Keeping = StartJournal(Store, GameFolder, JournalHeaderText(HeaderNow(machine, argc, argv)), Writer);
    if (!Keeping)
      SayJournalLine(std::string(Program) + ": no journal of this game can be kept in " + Store + ": " +
                     std::strerror(errno) + ".");
  }
  if (Keeping) ScheduleHostEvent(MomentAfter(0), MomentDue);
  ListenerBefore = KeyEventListener;
  KeyEventListener = JournalKeyEvent;
  FileListenerBefore = FileOpenListener;
  FileOpenListener = JournalFileOpened;
}

bool JournalReplaying() { return Replaying; }

VirtualTime JournalResumedAt() { return ResumedAt; }

void JournalWaitedInVain() { StartAnew("its replay ran out of keys before its last picture"); }

void StopJournal(int exitCode) {
  if (Replaying && !StopRequested()) StartAnew("the program ended before its last picture when replayed");
  if (Replaying) {  // stopped while it replayed: the journal stays for the next start
    Replaying = Keeping = false;
    HeldEntries.clear();
    LeaveJournal(Writer);
    return;
  }
  if (!Keeping) return;
  Keeping = false;
  // The player's own end is the program's own, with exit code 0 (Escape on the title); a stop
  // asked for, a run-time error or any other code leaves the journal.
  if (StopRequested() || exitCode != 0) LeaveJournal(Writer);
  else EndJournal(Writer);
}
