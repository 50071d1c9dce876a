// solver: proves levels winnable by playing them on the headless PC, the real game running in
// this process, and writes each route as an input script.
//
//   solver [options] LEVEL...      solve each level at its place in the game (levelNNN.txt or
//                                   ZanbNNNN.Rel: the number from the name, or --as N) and print
//                                   the table of presses and tightest moments
//   solver [options] --game LAST   solve one whole game through levels 1 to LAST of the game folder
//   solver --manifest DEMO_DIR     replay every demo of DEMO_DIR and rewrite its manifest.sha256
//
// options: --clock HH:MM:SS.hh (the time of day, the random seed; default 10:00:00.00),
//          --out DIR (write the scripts there), --jobs N (levels at a time, default 3: each level
//          runs a trunk and one look-ahead at a time), --horizon N (steps each choice is played on
//          ahead, default 8), --game-dir DIR, --program PATH (the game the routes are checked with)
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
#include <set>
#include <string>
#include <vector>

#include "os/values.h"
#include "os/work_file.h"
#include "tools/assetc/asset_formats.h"
#include "tools/solver/demo_files.h"
#include "tools/solver/solver_play.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  uint32_t clock = 10 * 360000;
  bool clockGiven = false;  // else other times of day are tried when one gives no route
  std::string out;
  int jobs = 3;
  int horizon = 8;
  int as = 0;
  int gameLast = 0;
  std::string gameDir = ZANBREL_GAME_DIR;
  std::string program = std::string(ZANBREL_BINARY_DIR) + "/Zanbrel";
  std::string manifest;
  std::vector<std::string> levels;
};

struct Task {
  std::string source;  // the level's file, or empty for a whole game
  int number = 0;      // its place in the game
  std::string title;   // from the level text's first comment
  BoardBytes board{};
};

struct Outcome {
  bool solved = false;
  uint32_t presses = 0, steps = 0, tightestMs = 0;
  double seconds = 0;
  int restarts = 0;
  std::string message;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "solver: %s\nusage: solver [--clock T] [--out DIR] [--jobs N] [--horizon N] [--as N] LEVEL...\n"
               "       solver [options] --game LAST\n       solver --manifest DEMO_DIR\n", problem.c_str());
  std::exit(2);
}

bool ReadBoard(const std::string& path, BoardBytes& board, std::string& title, std::string& error) {
  if (fs::path(path).extension() == ".txt") {
    if (!ReadLevelText(path, board, error)) return false;
    std::ifstream file(path);
    std::string line;
    if (std::getline(file, line) && line.rfind(";", 0) == 0) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) title = line.substr(std::min(line.find_first_not_of(" \t\r\n\f\v", colon + 1), line.size()));
    }
    return true;
  }
  const std::string bytes = ReadWholeFile(path);
  if (bytes.size() < BoardCells) {
    error = path + ": not a level file (fewer than 510 bytes)";
    return false;
  }
  std::copy(bytes.begin(), bytes.begin() + BoardCells, board.begin());
  return true;
}

int NumberFromName(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const int number = std::max(NumberInName(name, "level", 1, 9, ".txt", false), NumberInName(name, "Zanb", 1, 9, ".Rel", true));
  return std::max(number, 0);
}

std::string ScriptName(const Task& task) {
  if (task.source.empty()) return "game";
  char name[32];
  std::snprintf(name, sizeof name, "level%03d", task.number);
  return name;
}

constexpr int RestartLimit = 200;

// Searches with restarts, depth first over the steps: when every choice at a step dies, the
// search goes back a few steps, leaves out the choice it took there and plays on. Choices left
// out stay left out for that route, so no route is tried twice; the longer the search sticks
// without getting further, the further back it goes.
RunResult Search(SolvePlan plan, int& restarts) {
  size_t farthest = 0, withoutProgress = 0;
  for (restarts = 0; restarts < RestartLimit; ++restarts) {
    RunResult result = RunGameOnce(plan);
    if (result.status != RunStatus::Stuck) return result;
    const size_t stuckAt = result.decisions.size();
    if (std::getenv("SOLVER_TRACE")) std::fprintf(stderr, "restart %d: stuck at %zu\n", restarts, stuckAt);
    if (stuckAt == 0) break;
    withoutProgress = stuckAt > farthest ? 0 : withoutProgress + 1;
    farthest = std::max(farthest, stuckAt);
    const size_t back = std::min(stuckAt, size_t{3} << std::min<size_t>(withoutProgress / 3, 4));
    const size_t to = stuckAt - back;
    plan.bans.push_back({RouteKey(result.decisions, to), to, result.decisions[to]});
    plan.prefix.assign(result.decisions.begin(), result.decisions.begin() + static_cast<long>(to));
  }
  RunResult result;
  result.message = restarts >= RestartLimit ? "gave up after " + std::to_string(RestartLimit) + " restarts"
                                            : "every choice of the first steps dies";
  return result;
}

std::string ClockText(uint32_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

// The folder of the level being solved, removed when the solver is stopped (Ctrl+C).
std::string FolderInUse;

void StopWorker(int signal) {
  RemoveWorkFolder(FolderInUse);
  _exit(128 + signal);
}

// One level (or game): solved in its own folder, the route checked by the real game.
Outcome SolveTask(const Task& task, const Options& options) {
  Outcome outcome;
  const auto started = std::chrono::steady_clock::now();
  const std::string folder = MakeWorkFolder("solver");
  FolderInUse = folder;
  signal(SIGINT, StopWorker);
  signal(SIGTERM, StopWorker);
  std::string error;
  SolvePlan plan;
  plan.clockHundredths = options.clock;
  plan.horizon = options.horizon;
  plan.snapName = ScriptName(task);
  bool ready = PrepareDemoFolder(options.gameDir, folder, 0, error);
  if (ready && !task.source.empty()) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (NumberInName(entry.path().filename().string(), "Zanb", 4, 4, ".Rel", true) >= 0)
        fs::remove(entry.path());
    BoardBytes empty;
    empty.fill(1);
    if (task.number % 2 == 0) plan.boards.push_back(empty);
    plan.boards.push_back(task.board);
    for (size_t i = 0; i < plan.boards.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/Zanb%04zu.Rel", i + 1);
      std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(plan.boards[i].data()), BoardCells);
    }
    plan.firstLevel = plan.lastLevel = static_cast<int>(plan.boards.size());
  } else if (ready) {
    for (int level = 1; level <= options.gameLast && ready; ++level) {
      char name[32];
      std::snprintf(name, sizeof name, "/Zanb%04d.Rel", level);
      BoardBytes board;
      std::string title;
      ready = ReadBoard(folder + name, board, title, error);
      plan.boards.push_back(board);
    }
    plan.firstLevel = 1;
    plan.lastLevel = options.gameLast;
  }
  if (!ready) {
    outcome.message = error;
    RemoveWorkFolder(folder);
    return outcome;
  }
  if (chdir(folder.c_str()) != 0) {
    outcome.message = "cannot enter " + folder;
    RemoveWorkFolder(folder);
    return outcome;
  }
  // Without a clock of the caller's, a few times of day (each its own random numbers: the
  // marker's first direction, the bonus cell) are tried in turn, the horizon longer each time.
  RunResult result;
  for (int attempt = 0; attempt < (options.clockGiven ? 1 : 4); ++attempt) {
    plan.clockHundredths = options.clock + static_cast<uint32_t>(attempt) * 137;
    plan.horizon = options.horizon + 2 * attempt;
    int restarts = 0;
    result = Search(plan, restarts);
    outcome.restarts += restarts;
    if (result.status == RunStatus::Won) break;
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result.status == RunStatus::Won) {
    outcome.presses = result.presses;
    outcome.steps = static_cast<uint32_t>(result.decisions.size());
    outcome.tightestMs = result.tightestMs;
    std::string header;
    if (task.source.empty())
      header = "# A whole game through level " + std::to_string(options.gameLast) + " of the game folder.\n";
    else
      header = "# Level " + std::to_string(task.number) + (task.title.empty() ? "" : " (" + task.title + ")") +
               ", played as level " + std::to_string(plan.lastLevel) + " of a folder that holds only it" +
               (plan.lastLevel == 2 ? " behind an empty level 1" : "") + ".\n";
    header += "# Found by tools/solver with the clock " + ClockText(plan.clockHundredths) + ": " + std::to_string(outcome.presses) +
              " presses over " + std::to_string(outcome.steps) + " marker steps; tightest moment " +
              (outcome.tightestMs == UINT32_MAX ? std::string("none") : std::to_string(outcome.tightestMs) + " ms") +
              " between the marker and a shot.\n";
    const std::string script = header + result.script;
    const std::string scriptPath = folder + "/route.script";
    std::ofstream(scriptPath, std::ios::binary) << script;
    // The proof: the real game, replaying the script headless, ends on the screen with no life lost.
    const std::string check = MakeWorkFolder("check");
    std::string checkError;
    const int demoLevel = task.source.empty() ? 0 : task.number;
    bool proven = false;
    if (!task.source.empty()) {
      // The check folder is the solving folder's copy: the level may not be in the game folder.
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "route.script") fs::copy_file(entry.path(), fs::path(check) / entry.path().filename());
    } else {
      PrepareDemoFolder(options.gameDir, check, demoLevel, checkError);
    }
    const DemoRun run = ReplayDemo(options.program, check, scriptPath, plan.snapName);
    const int icons = LifeIconsInSnap(run.snapPath, check + "/ZanbRel.SGP");
    proven = run.exitCode == 124 && icons >= 4;
    if (proven) {
      outcome.solved = true;
      if (!options.out.empty()) std::ofstream(options.out + "/" + plan.snapName + ".script", std::ios::binary) << script;
    } else {
      outcome.message = "the replay by the game ended otherwise (exit " + std::to_string(run.exitCode) + ", " +
                        std::to_string(icons) + " life icons)";
      std::ofstream("/tmp/zanbrel-solver-failed-" + plan.snapName + ".script") << script;
    }
    RemoveWorkFolder(check);
  } else {
    outcome.message = result.message;
  }
  if (chdir("/") != 0) outcome.message += " (cannot leave the folder)";
  RemoveWorkFolder(folder);
  return outcome;
}

void WriteOutcome(int descriptor, const Outcome& outcome) {
  char text[512];
  const int length = std::snprintf(text, sizeof text, "%d %u %u %u %.2f %d %s", outcome.solved ? 1 : 0, outcome.presses,
                                   outcome.steps, outcome.tightestMs, outcome.seconds, outcome.restarts, outcome.message.c_str());
  if (write(descriptor, text, static_cast<size_t>(std::min(length, 511))) < 0) _exit(1);
}

Outcome ReadOutcome(int descriptor) {
  std::string text;
  char buffer[512];
  ssize_t got;
  while ((got = read(descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  Outcome outcome;
  int solved = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "%d %u %u %u %lf %d %n", &solved, &outcome.presses, &outcome.steps, &outcome.tightestMs,
                  &outcome.seconds, &outcome.restarts, &consumed) >= 6) {
    outcome.solved = solved == 1;
    outcome.message = text.substr(static_cast<size_t>(consumed));
  } else {
    outcome.message = "the solving process ended without a result";
  }
  return outcome;
}

// Solves the tasks, `jobs` at a time, each in a process of its own.
std::vector<Outcome> SolveAll(const std::vector<Task>& tasks, const Options& options) {
  std::vector<Outcome> outcomes(tasks.size());
  std::map<pid_t, std::pair<size_t, int>> running;  // pid -> task, result pipe
  size_t next = 0;
  while (next < tasks.size() || !running.empty()) {
    while (next < tasks.size() && static_cast<int>(running.size()) < options.jobs) {
      int ends[2];
      if (pipe(ends) != 0) Usage("no pipe");
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0) {
        close(ends[0]);
        WriteOutcome(ends[1], SolveTask(tasks[next], options));
        _exit(0);
      }
      close(ends[1]);
      running[child] = {next++, ends[0]};
    }
    // Any finished worker's pipe reads to its end; the first to end is read first.
    int status = 0;
    const pid_t done = wait(&status);
    if (done < 0) break;
    auto found = running.find(done);
    if (found == running.end()) continue;
    Outcome& outcome = outcomes[found->second.first];
    outcome = ReadOutcome(found->second.second);
    close(found->second.second);
    const Task& task = tasks[found->second.first];
    std::fprintf(stderr, "%s: %s (%.1f s, %d restarts)\n", ScriptName(task).c_str(),
                 outcome.solved ? "solved" : ("NOT SOLVED: " + outcome.message).c_str(), outcome.seconds, outcome.restarts);
    running.erase(found);
  }
  return outcomes;
}

int PrintTable(const std::vector<Task>& tasks, const std::vector<Outcome>& outcomes) {
  int unsolved = 0;
  std::printf("| Level | Name | Presses | Steps | Tightest moment |\n|---|---|---|---|---|\n");
  for (size_t i = 0; i < tasks.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    const std::string level = tasks[i].source.empty() ? "1-" + std::to_string(tasks[i].number) : std::to_string(tasks[i].number);
    if (!outcome.solved) {
      ++unsolved;
      std::printf("| %s | %s | not solved: %s | | |\n", level.c_str(), tasks[i].title.c_str(), outcome.message.c_str());
      continue;
    }
    const std::string tightest = outcome.tightestMs == UINT32_MAX ? "no shot near" : std::to_string(outcome.tightestMs) + " ms";
    std::printf("| %s | %s | %u | %u | %s |\n", level.c_str(), tasks[i].title.c_str(), outcome.presses, outcome.steps, tightest.c_str());
  }
  if (unsolved) std::printf("\n%d of %zu not solved\n", unsolved, tasks.size());
  return unsolved ? 1 : 0;
}

// Replays every demo and writes the sums of its snap, sound and film, and its film's frames
// (NAME.frames); says which entries changed, and for a changed film from which frame on.
int RegenerateManifest(const std::string& demoDir, const Options& options) {
  const std::string manifestPath = demoDir + "/manifest.sha256";
  const std::map<std::string, std::string> before = ReadManifest(manifestPath);
  std::map<std::string, std::string> sums;
  std::vector<std::string> filmChanges;
  int faults = 0;
  for (const std::string& script : DemoScripts(demoDir)) {
    const std::string name = fs::path(script).stem().string();
    const std::string folder = MakeWorkFolder("demo");
    std::string error;
    const int level = DemoLevel(script);
    if (!PrepareDemoFolder(options.gameDir, folder, level, error)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      ++faults;
    } else {
      const DemoRun run = ReplayDemo(options.program, folder, fs::absolute(script).string(), name);
      const int icons = LifeIconsInSnap(run.snapPath, folder + "/ZanbRel.SGP");
      if (run.exitCode != 124 || (level != 0 && icons < 4)) {
        std::fprintf(stderr, "%s: the replay did not end on its screen with every life (exit %d, %d life icons)\n",
                     name.c_str(), run.exitCode, icons);
        ++faults;
      }
      sums[name + ".png"] = Sha256Hex(ReadWholeFile(run.snapPath));
      sums[name + ".wav"] = Sha256Hex(ReadWholeFile(run.audioPath));
      DemoFilm film, kept;
      const std::string framesPath = demoDir + "/" + name + ".frames";
      if (!ReadRunFilm(ReadWholeFile(run.filmPath), film)) {
        std::fprintf(stderr, "%s: the replay wrote no film\n", name.c_str());
        ++faults;
      } else {
        sums[name + ".film"] = film.digest;
        if (!ReadDemoFrames(ReadWholeFile(framesPath), kept))
          filmChanges.push_back(name + ": a new film");
        else if (const uint64_t frame = FirstDifferingFrame(kept, film))
          filmChanges.push_back(name + ": the film changes from " + FrameText(frame) + " on");
        if (const std::string text = DemoFramesText(name, film); !WriteWholeFile(framesPath, text.data(), text.size())) {
          std::fprintf(stderr, "solver: cannot write %s\n", framesPath.c_str());
          ++faults;
        }
      }
    }
    RemoveWorkFolder(folder);
  }
  std::vector<std::string> changed;
  for (const auto& [name, sum] : sums)
    if (!before.count(name) || before.at(name) != sum) changed.push_back(name);
  for (const auto& [name, sum] : before)
    if (!sums.count(name)) changed.push_back(name + " (gone)");
  if (!WriteManifest(manifestPath, sums)) {
    std::fprintf(stderr, "solver: cannot write %s\n", manifestPath.c_str());
    return 1;
  }
  std::printf("regenerated %s: %zu demos, %zu of %zu entries changed%s", manifestPath.c_str(), sums.size() / 3,
              changed.size(), sums.size(), changed.empty() ? "\n" : ":");
  for (const std::string& name : changed) std::printf(" %s", name.c_str());
  if (!changed.empty()) std::printf("\n");
  for (const std::string& change : filmChanges) std::printf("%s\n", change.c_str());
  return faults ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(argument + " needs a value");
      return argv[++i];
    };
    auto number = [&](int low, int high) {
      const std::string text = value();
      char* end = nullptr;
      const long parsed = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end || parsed < low || parsed > high) Usage(argument + ": bad number " + text);
      return static_cast<int>(parsed);
    };
    if (argument == "--clock") {
      if (!ParseClock(value(), options.clock)) Usage("--clock takes HH:MM:SS.hh");
      options.clockGiven = true;
    } else if (argument == "--out") options.out = value();
    else if (argument == "--jobs") options.jobs = number(1, 64);
    else if (argument == "--horizon") options.horizon = number(1, 100);
    else if (argument == "--as") options.as = number(1, 254);
    else if (argument == "--game") options.gameLast = number(1, 254);
    else if (argument == "--game-dir") options.gameDir = value();
    else if (argument == "--program") options.program = value();
    else if (argument == "--manifest") options.manifest = value();
    else if (!argument.empty() && argument[0] == '-') Usage("unknown option " + argument);
    else options.levels.push_back(argument);
  }
  if (!options.manifest.empty()) return RegenerateManifest(options.manifest, options);
  if (!options.out.empty() && !fs::is_directory(options.out)) Usage("--out: no folder " + options.out);
  if (!options.out.empty()) options.out = fs::absolute(options.out).string();
  options.gameDir = fs::absolute(options.gameDir).string();
  options.program = fs::absolute(options.program).string();
  std::vector<Task> tasks;
  if (options.gameLast) {
    Task game;
    game.number = options.gameLast;
    game.title = "a whole game";
    tasks.push_back(game);
  }
  for (const std::string& path : options.levels) {
    Task task;
    task.source = path;
    std::string error;
    if (!ReadBoard(path, task.board, task.title, error)) Usage(error);
    task.number = options.as ? options.as : NumberFromName(path);
    if (task.number == 0) task.number = 1;
    tasks.push_back(task);
  }
  if (tasks.empty()) Usage("no level given");
  return PrintTable(tasks, SolveAll(tasks, options));
}
