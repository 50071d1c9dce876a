// The page's store of the game's journal (the calls of hosts/common/journal.h): the journal is
// kept in the browser's storage by the page (storage.js), under /state/zanbrel/NAME.journal,
// so the run pipeline keeps and resumes the page's game as it does a native one. Nothing here
// waits on the storage while the game runs: a record goes to the page's memory at once, and
// the page keeps what came in one transaction at least twice a second (and at once when a level
// begins, the tab is hidden or the game ends), trying again later when the storage refuses.
// Only a start waits, a few seconds at most, for the journal to resume to be read.
//
// The page runs one program at a time (its files lock), so a journal that no game of this
// browser holds is one no game writes. The program's build is its WebAssembly file, named by
// the page with its contents' hash. A refusal found once the replay has run ends the run, and
// the page starts the game anew.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "hosts/common/journal.h"
#include "machine/seam.h"

namespace {
constexpr const char* PageStore = "/state/zanbrel";
constexpr int TakeTimeOut = 10000;  // ms a start waits for the journal to resume to be read
constexpr int Open = 1;             // a JournalWriter's descriptor while the page keeps it

// state: 0 while busy, 1 a journal was found, 2 none (or the storage could not be read).
EM_JS(void, StartTakingPageJournal, (const char* store, size_t most), {
  const taken = Module.journalTaken = {state: 0, path: '', bytes: null};
  window.zanbrelStorage.takeJournal(UTF8ToString(store), most).then((found) => {
    if (found) Object.assign(taken, {state: 1, path: found.path, bytes: found.bytes});
    else taken.state = 2;
  }, () => { taken.state = 2; });
});

EM_JS(int, TakenPageJournalState, (), { return Module.journalTaken.state; });
EM_JS(int, TakenPageJournalLength, (), { return Module.journalTaken.bytes.length; });

EM_JS(void, CopyTakenPageJournal, (char* path, int pathSize, char* text), {
  const taken = Module.journalTaken;
  stringToUTF8(taken.path, path, pathSize);
  HEAPU8.set(taken.bytes, text);
  taken.bytes = null;
});

EM_JS(void, StartPageJournal, (const char* store, char* path, int pathSize), {
  stringToUTF8(window.zanbrelStorage.startJournal(UTF8ToString(store)), path, pathSize);
});

EM_JS(void, AppendPageJournal, (const char* path, const char* text, size_t length), {
  window.zanbrelStorage.appendJournal(UTF8ToString(path), HEAPU8.slice(text, text + length));
});

EM_JS(void, KeepPageJournal, (const char* path), { window.zanbrelStorage.keepJournal(UTF8ToString(path)); });
EM_JS(void, CutPageJournal, (const char* path, double length), {
  window.zanbrelStorage.cutJournal(UTF8ToString(path), length);
});
EM_JS(void, EndPageJournal, (const char* path), { window.zanbrelStorage.endJournal(UTF8ToString(path)); });
EM_JS(void, LeavePageJournal, (const char* path), { window.zanbrelStorage.leaveJournal(UTF8ToString(path)); });
EM_JS(void, SetPageJournalAside, (const char* path, double most), {
  window.zanbrelStorage.setJournalAside(UTF8ToString(path), most);
});

EM_JS(void, ShowJournalLine, (const char* line), { if (Module.showJournalLine) Module.showJournalLine(UTF8ToString(line)); });
EM_JS(void, AskToStartAnew, (), { if (Module.startAnew) Module.startAnew(); });

// The name of the program's WebAssembly file as the page has it (with its contents' hash).
EM_JS(int, PageProgramBuild, (char* build, int size), {
  if (typeof Module.programBuild != 'string' || !Module.programBuild) return 0;
  stringToUTF8(Module.programBuild, build, size);
  return 1;
});
}  // namespace

std::string JournalProgramBuild() {
  char build[256];
  return PageProgramBuild(build, sizeof build) ? std::string("page-") + build : "unknown";
}

std::string JournalStoreFolder() { return PageStore; }

// The page's game folder is always there.
void SweepJournals(const std::string&) {}

bool TakeLatestJournal(const std::string& store, const std::string&, JournalWriter& writer, std::string& text) {
  StartTakingPageJournal(store.c_str(), LargestJournal + 1);
  int state = 0;
  for (int waited = 0; (state = TakenPageJournalState()) == 0 && waited < TakeTimeOut; waited += 10) emscripten_sleep(10);
  if (state != 1) return false;
  char path[256];
  text.resize(static_cast<size_t>(TakenPageJournalLength()));
  CopyTakenPageJournal(path, sizeof path, text.data());
  writer = JournalWriter{};
  writer.descriptor = Open;
  writer.path = path;
  return true;
}

bool StartJournal(const std::string& store, const std::string&, const std::string& header, JournalWriter& writer) {
  char path[256];
  StartPageJournal(store.c_str(), path, sizeof path);
  writer = JournalWriter{};
  writer.descriptor = Open;
  writer.path = path;
  WriteJournal(writer, header);
  SyncJournal(writer, true);
  return true;
}

bool CutJournal(JournalWriter& writer, size_t length) {
  if (writer.descriptor != Open) return false;
  CutPageJournal(writer.path.c_str(), static_cast<double>(length));
  return true;
}

bool WriteJournal(JournalWriter& writer, const std::string& lines) {
  if (writer.descriptor != Open) return false;
  AppendPageJournal(writer.path.c_str(), lines.data(), lines.size());
  writer.unsynced = true;
  return true;
}

// The page keeps what came twice a second by itself; `now` keeps it at once.
void SyncJournal(JournalWriter& writer, bool now) {
  if (writer.descriptor != Open || !writer.unsynced || !now) return;
  KeepPageJournal(writer.path.c_str());
  writer.unsynced = false;
}

void EndJournal(JournalWriter& writer) {
  if (writer.descriptor != Open) return;
  EndPageJournal(writer.path.c_str());
  writer.descriptor = -1;
}

void LeaveJournal(JournalWriter& writer) {
  if (writer.descriptor != Open) return;
  LeavePageJournal(writer.path.c_str());
  writer.descriptor = -1;
}

void SetJournalAside(JournalWriter& writer) {
  if (writer.descriptor != Open) return;
  SetPageJournalAside(writer.path.c_str(), static_cast<double>(LargestJournal + 1));
  writer.descriptor = -1;
}

void SayJournalLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  ShowJournalLine(line.c_str());
}

// The run ends (through the program's exit chain) and the page starts the game anew.
void StartProgramAnew(const char*, int, char**) {
  AskToStartAnew();
  RequestBreak(0);
}
