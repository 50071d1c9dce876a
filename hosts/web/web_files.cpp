// The game's folder in the page: /zanbrel in the page's memory, its files kept by the browser
// (the page's storage.js, IndexedDB) across visits. At start the kept files come back and the
// game's data is fetched into the folder (never over a high-score table already kept). The
// programs write every file as a work file renamed over the old one; each such rename hands
// the new file to the storage, which keeps it in one transaction (the old file or the new one,
// never a part) while the program goes on. When the storage ranked another tab's results into
// a table, or another tab kept a file, the folder's copy is brought up to date the same way: a
// new file renamed over the old, so a program reading the old one meanwhile reads it whole.
#include <emscripten.h>

#include <filesystem>
#include <string>

#include "hosts/common/go_bat.h"
#include "hosts/web/web_host.h"

namespace {
constexpr const char* GameFolder = "/zanbrel";
constexpr int SettleTimeOut = 5000;  // ms a program's end waits for a save under way

// state: 0 while busy, 1 done, -1 failed (the reason is on the page); `settled` resolves when
// it is no longer 0.
EM_JS(void, StartPageFiles, (const char* folderName), {
  const folder = UTF8ToString(folderName);
  const storage = window.zanbrelStorage;
  let settle;
  const files = Module.files = {state: 0, settled: new Promise((resolve) => { settle = resolve; })};
  const notice = (text) => { if (Module.showNotice) Module.showNotice(text); };
  const fail = (why) => {
    files.state = -1;
    settle();
    notice('The game files could not be set up: ' + why);
  };
  const same = (a, b) => !!a && !!b && a.length == b.length && a.every((byte, i) => byte == b[i]);
  const rename = FS.rename;
  // The folder's file of this name (in any case), or null.
  const present = (name) => FS.readdir(folder).find((entry) => entry.toLowerCase() == name.toLowerCase()) || null;
  const contentsOf = (name) => {
    const found = present(name);
    try { return found ? FS.readFile(folder + '/' + found) : null; } catch (problem) { return null; }
  };
  // Puts a file in the folder as the programs do: written beside it, renamed over it.
  const put = (name, bytes) => {
    const target = folder + '/' + (present(name) || name), work = target + '.$in';
    FS.writeFile(work, bytes);
    rename.call(FS, work, target);
  };
  FS.mkdir(folder);
  storage.listen({
    notice: notice,
    merged: (name, kept, ours) => { if (same(contentsOf(name), ours)) put(name, kept); },
    arrived: (name, contents, base) => {
      const current = contentsOf(name);
      if (current && !same(current, base)) return false;
      put(name, contents);
      return true;
    },
  });
  (async () => {
    let kept = [];
    try {
      kept = await storage.load();
    } catch (problem) {
      notice('This browser keeps no files for the page (' + (problem && problem.message || problem) +
             '): high scores and the speed factor last only while it is open.');
    }
    let data;
    try {
      data = await Module.fetchGameData();
    } catch (problem) {
      return fail(String(problem && problem.message || problem));
    }
    // (The build's JavaScript optimizer does not take destructuring in loops.)
    const keptNames = new Set(kept.map((file) => file[0].toLowerCase()));
    for (const file of data) {
      if (file[0].toLowerCase() == 'zanbrel.hig' && keptNames.has('zanbrel.hig')) continue;
      put(file[0], file[1]);
      storage.adopt(file[0], file[1]);
    }
    // What the programs wrote; the game's data comes from the page, as this version has it.
    const dataNames = new Set(data.map((file) => file[0].toLowerCase()));
    for (const file of kept) {
      if (file[0].toLowerCase() == 'zanbrel.hig' || !dataNames.has(file[0].toLowerCase())) put(file[0], file[1]);
    }
    FS.rename = function(from, to) {
      const result = rename.apply(this, arguments);
      const path = PATH_FS.resolve(to);
      if (PATH.dirname(path) == folder) storage.save(PATH.basename(path), FS.readFile(path));
      return result;
    };
    files.state = 1;
    settle();
  })().catch((problem) => fail(String(problem && problem.message || problem)));
});

// Waits for the folder to be set up (the page's storage and the game's data); its state then.
EM_JS(int, AwaitPageFiles, (), {
  return Asyncify.handleSleep((wakeUp) => {
    Module.files.settled.then(() => callUserCallback(() => wakeUp(Module.files.state)));
  });
});
EM_JS(int, PageFilesSaving, (), { return window.zanbrelStorage.busy() ? 1 : 0; });
}  // namespace

bool OpenWebFiles() {
  StartPageFiles(GameFolder);
  if (AwaitPageFiles() < 0) return false;
  std::error_code error;
  std::filesystem::current_path(GameFolder, error);
  return !error;
}

void SettleWebFiles() {
  for (int waited = 0; PageFilesSaving() && waited < SettleTimeOut; waited += 10) emscripten_sleep(10);
}

std::vector<std::string> GoBatWords() {
  const std::vector<GoBatRun> runs = GoBatGameRuns(ReadGoBat());
  return runs.empty() ? GoBatRun{} : runs.front();
}
