// The game's folder in the page: /zanbrel, kept in the browser's IndexedDB across visits. At
// start the folder comes back from IndexedDB and the game's data is fetched into it from the
// page's game/ folder (never over a high-score table already there). The programs write every
// file as a work file renamed over the old one; each rename is followed by a save of the folder
// to IndexedDB in one transaction, so what is kept is the old file or the new one, never a part.
#include <emscripten.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/web/web_host.h"

namespace {
constexpr const char* GameFolder = "/zanbrel";

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// state: 0 while busy, 1 done, -1 failed (the reason is in the page's output). Without IndexedDB (a
// browser that keeps nothing for the page) the folder lasts as long as the page, as the page says.
EM_JS(void, StartPageFiles, (const char* folderName), {
  const folder = UTF8ToString(folderName);
  const files = Module.files = {state: 0, kept: true, saving: false, again: false};
  const fail = (why) => {
    files.state = -1;
    if (Module.showOutput) Module.showOutput('The game files could not be set up: ' + why + '\n');
  };
  // Saves the folder to IndexedDB; a save asked for while one runs follows it.
  files.save = () => {
    if (!files.kept) return;
    if (files.saving) { files.again = true; return; }
    files.saving = true;
    FS.syncfs(false, (error) => {
      files.saving = false;
      if (error) console.error('IndexedDB save failed', error);
      if (error || files.again) { files.again = false; files.save(); }
    });
  };
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  FS.syncfs(true, async (error) => {
    if (error) {
      files.kept = false;
      if (Module.showOutput) Module.showOutput('This browser keeps no files for the page: high scores and the speed factor last only while it is open.\n');
    }
    try {
      const base = new URL('game/', document.baseURI);
      const listing = await fetch(new URL('files.txt', base));
      if (!listing.ok) return fail('game/files.txt: ' + listing.status);
      const names = (await listing.text()).split('\n').filter((name) => name.length > 0 && !/[^A-Za-z0-9._-]/.test(name));
      const present = FS.readdir(folder).map((name) => name.toLowerCase());
      for (const name of names) {
        if (name.toLowerCase() == 'zanbrel.hig' && present.includes('zanbrel.hig')) continue;
        const response = await fetch(new URL(name, base));
        if (!response.ok) return fail('game/' + name + ': ' + response.status);
        const bytes = new Uint8Array(await response.arrayBuffer());
        const work = folder + '/' + name + '.new';
        FS.writeFile(work, bytes);
        FS.rename(work, folder + '/' + name);
      }
    } catch (problem) {
      return fail(String(problem));
    }
    const rename = FS.rename;
    FS.rename = function(from, to) {
      const result = rename.apply(this, arguments);
      files.save();
      return result;
    };
    files.save();
    files.state = 1;
  });
});

EM_JS(int, PageFilesState, (), { return Module.files.state; });
EM_JS(int, PageFilesSaving, (), { return Module.files.saving || Module.files.again ? 1 : 0; });
}  // namespace

bool OpenWebFiles() {
  StartPageFiles(GameFolder);
  int state;
  while ((state = PageFilesState()) == 0) emscripten_sleep(10);
  if (state < 0) return false;
  std::error_code error;
  std::filesystem::current_path(GameFolder, error);
  return !error;
}

void SettleWebFiles() {
  for (int waited = 0; PageFilesSaving() && waited < 5000; waited += 10) emscripten_sleep(10);
}

std::string GoBatFactor() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    if (Lowercase(entry.path().filename().string()) != "go.bat") continue;
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string command = "zanbrel.exe ";
      if (line.size() <= command.size() || Lowercase(line.substr(0, command.size())) != command) continue;
      const std::string factor = line.substr(command.size());
      if (factor.find_first_not_of("0123456789.") == std::string::npos) return factor;
    }
  }
  return "";
}
