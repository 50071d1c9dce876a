// Neighbours in one folder: runs that start sweep the work files nobody holds while others are
// writing theirs. Two loads, each for 200 rounds:
// - twenty games that save a result into one table at once, started a moment apart, a third
//   of them killed at random moments; every game that ended by itself must have its result in
//   the table (or have lost its place to ten results of its own round) and no save may fail;
// - six runs that write their own WAV file into one folder at once; every WAV file must be
//   there, whole.
// Prints, for each load, the runs, how they ended and the results or files lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace fs = std::filesystem;

namespace {
constexpr int Rounds = 200;
constexpr int GamesAtOnce = 20;
constexpr int WavWritersAtOnce = 6;
constexpr int TablePlaces = 10;
constexpr int PlaceBytes = 19;

std::mt19937 Random(35);  // the same moments every time the bench runs

int RandomBelow(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(Random); }

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A game folder with one level that has nothing to clear.
std::string MakeGameFolder(const std::string& root) {
  const std::string folder = root + "/game";
  fs::create_directory(folder);
  for (const auto& entry : fs::directory_iterator(ZANBREL_GAME_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 12 && name.compare(8, 4, ".Rel") == 0) continue;
    fs::copy_file(entry.path(), folder + "/" + name);
  }
  WriteAll(folder + "/Zanb0001.Rel", std::string(510, '\1'));
  return folder;
}

// A table of ten places of 1 level in 512 s: a game of 1 level in no time enters it, until ten
// such results fill it.
std::string SlowTable() {
  std::string place(PlaceBytes, '\0');
  place[0] = 1;
  place[1] = '-';
  place[11] = static_cast<char>(0x8A);  // 512 as a Real48: 2 to the power of 138 - 129
  place[17] = 1;
  std::string table;
  for (int i = 0; i < TablePlaces; ++i) table += place;
  return table;
}

std::vector<std::string> NamesInTable(const std::string& table) {
  std::vector<std::string> names;
  for (size_t at = 0; at + PlaceBytes <= table.size(); at += PlaceBytes)
    names.push_back(table.substr(at + 1, static_cast<unsigned char>(table[at])));
  return names;
}

// The name of the game of slot `slot`: two letters, as the name field takes them.
std::string GameName(int slot) { return std::string("G") + static_cast<char>('A' + slot); }

struct Started {
  pid_t pid = -1;
  std::string output;
};

// Starts the game headless in `folder` after `delay`, with the script and settings given; its
// lines go to `output`.
Started StartGame(const std::string& folder, const std::string& script, const std::map<std::string, std::string>& setup,
                  const std::string& output, std::chrono::microseconds delay) {
  std::fflush(stdout);
  Started started;
  started.output = output;
  started.pid = fork();
  if (started.pid == 0) {
    std::this_thread::sleep_for(delay);
    if (chdir(folder.c_str()) != 0 || !freopen(output.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(127);
    ApplySettings({"PC_HOST=headless", "PC_SCRIPT=" + script, "PC_CLOCK=12:00:00.00", "PC_TIMEOUT=60"});
    for (const auto& [name, value] : setup) setenv(name.c_str(), value.c_str(), 1);
    execl(ZANBREL_BINARY_DIR "/Zanbrel", "Zanbrel", static_cast<char*>(nullptr));
    _exit(127);
  }
  return started;
}

// The last line a run wrote: the reason it gave for a failure.
std::string LastLine(const std::string& output) {
  std::string text = ReadAll(output);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

struct Tally {
  int runs = 0, normal = 0, killed = 0, failed = 0, lost = 0;
  std::map<std::string, int> reasons;  // the lines of failed runs
};

void Print(const char* what, const Tally& tally, const char* lostWhat) {
  std::printf("%s: %d runs in %d rounds: %d ended by themselves, %d killed, %d failed; %s lost: %d\n", what,
              tally.runs, Rounds, tally.normal, tally.killed, tally.failed, lostWhat, tally.lost);
  for (const auto& [line, count] : tally.reasons) std::printf("  %5d x %s\n", count, line.c_str());
}

// How a run ended: by itself with status 0, killed by the bench, or failed.
enum class End { Normal, Killed, Failed };

End Finish(const Started& started, Tally& tally) {
  int status = 0;
  waitpid(started.pid, &status, 0);
  ++tally.runs;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    ++tally.killed;
    return End::Killed;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    ++tally.normal;
    return End::Normal;
  }
  ++tally.failed;
  ++tally.reasons[LastLine(started.output) + " (status " + std::to_string(ExitCodeOf(status)) + ")"];
  return End::Failed;
}

void SavingGames(const std::string& root, Tally& tally) {
  const std::string folder = MakeGameFolder(root + "/games");
  for (int round = 0; round < Rounds; ++round) {
    WriteAll(folder + "/Zanbrel.Hig", SlowTable());
    std::vector<Started> games;
    std::vector<int> starts;  // microseconds from now
    for (int slot = 0; slot < GamesAtOnce; ++slot) {
      const std::string own = root + "/save-" + std::to_string(slot) + ".script";
      // Level 1 done, all levels done; then a result that enters is named (the name field
      // ignores Escape) and one that does not goes past the table to the title, which Escape
      // ends.
      WriteAll(own, "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\npress Escape\nidle\npress Escape\n"
                    "idle\ntype " + GameName(slot) + "\npress Enter\nidle\npress Space\nidle\npress Escape\n");
      starts.push_back(RandomBelow(15000));
      games.push_back(StartGame(folder, own, {}, root + "/game-" + std::to_string(slot) + ".out",
                                std::chrono::microseconds(starts.back())));
    }
    // A third of them killed, each at a moment of its own run while the others start and save.
    std::vector<std::pair<int, int>> kills;  // microseconds from now, slot
    std::vector<int> slots(GamesAtOnce);
    for (int slot = 0; slot < GamesAtOnce; ++slot) slots[slot] = slot;
    std::shuffle(slots.begin(), slots.end(), Random);
    for (int k = 0; k < GamesAtOnce / 3; ++k) kills.emplace_back(starts[slots[k]] + RandomBelow(12000), slots[k]);
    std::sort(kills.begin(), kills.end());
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [at, slot] : kills) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(at));
      kill(games[slot].pid, SIGKILL);
    }
    std::vector<End> ends;
    for (const Started& game : games) ends.push_back(Finish(game, tally));
    const std::string table = ReadAll(folder + "/Zanbrel.Hig");
    const std::vector<std::string> names = NamesInTable(table);
    const std::set<std::string> entered(names.begin(), names.end());
    int ofThisRound = 0;
    for (int slot = 0; slot < GamesAtOnce; ++slot) ofThisRound += entered.count(GameName(slot)) ? 1 : 0;
    if (table.size() != static_cast<size_t>(TablePlaces * PlaceBytes)) ++tally.reasons["the table not 190 bytes"];
    for (int slot = 0; slot < GamesAtOnce; ++slot) {
      if (ends[slot] == End::Failed) ++tally.lost;
      else if (ends[slot] == End::Normal && !entered.count(GameName(slot)) && ofThisRound < TablePlaces) ++tally.lost;
    }
  }
}

void WavWriters(const std::string& root, Tally& tally) {
  const std::string folder = MakeGameFolder(root + "/wav");
  const std::string script = root + "/wav.script";
  WriteAll(script, "idle\nwait 100ms\npress Escape\n");
  for (int round = 0; round < Rounds; ++round) {
    std::vector<Started> writers;
    for (int slot = 0; slot < WavWritersAtOnce; ++slot)
      writers.push_back(StartGame(folder, script, {{"PC_AUDIO", "run-" + std::to_string(slot) + ".wav"}},
                                  root + "/wav-" + std::to_string(slot) + ".out",
                                  std::chrono::microseconds(RandomBelow(10000))));
    for (int slot = 0; slot < WavWritersAtOnce; ++slot) {
      const End end = Finish(writers[slot], tally);
      const std::string wav = folder + "/run-" + std::to_string(slot) + ".wav";
      if (end == End::Failed || ReadAll(wav).compare(0, 4, "RIFF") != 0) ++tally.lost;
      fs::remove(wav);
    }
  }
}
}  // namespace

int main() {
  const std::string root = MadeFolder("zanbrel-bench");
  if (root.empty()) return 1;
  fs::create_directory(root + "/games");
  fs::create_directory(root + "/wav");
  Tally games, wavs;
  SavingGames(root, games);
  Print("twenty games saving at once, a third killed", games, "results of games that ended by themselves");
  WavWriters(root, wavs);
  Print("six WAV writers in one folder", wavs, "WAV files");
  fs::remove_all(root);
  return games.lost == 0 && wavs.lost == 0 ? 0 : 1;
}
