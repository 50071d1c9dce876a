// The libretro core against the headless host on the same demo (the whole game of
// tests/demos/game.script, its keys at the frames they fall in, as the core's test gives them):
// the CPU time a frame takes in each, and how fast a save state of the demo's game (the run's
// journal, the last saved in the run, past the game's write of its table) loads into a fresh
// core by replay, and what that makes of the longest journal a state may hold. Prints the figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/common/journal.h"
#include "tests/libretro/core_frontend.h"
#include "tools/solver/demo_files.h"

namespace fs = std::filesystem;

namespace {
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "libretro_core_bench: %s\n", why.c_str());
  return 1;
}

bool Prepare(const std::string& folder) {
  std::string error;
  fs::create_directories(folder);
  return PrepareDemoFolder(ZANBREL_GAME_DIR, folder, 0, error);
}

struct Work {
  std::string path = MakeWorkFolder("libretro-bench");
  ~Work() { RemoveWorkFolder(path); }
};
}  // namespace

int main() {
  Work work;
  const std::string script = std::string(ZANBREL_SOURCE_DIR) + "/tests/demos/game.script";
  if (work.path.empty() || !Prepare(work.path + "/recorded") || !Prepare(work.path + "/framed"))
    return Fail("cannot make the demo's folders");
  RunHeadless(work.path + "/recorded", script, work.path + "/recorded/run.film", work.path + "/recorded/run.script");
  std::map<uint64_t, std::vector<CoreKeyPress>> keys;
  std::string framed, error;
  if (!KeysByFrame(ReadWholeFile(work.path + "/recorded/run.script"), keys, framed, error)) return Fail(error);
  std::FILE* out = std::fopen((work.path + "/framed.script").c_str(), "w");
  if (!out) return Fail("cannot write the framed script");
  std::fputs(framed.c_str(), out);
  std::fclose(out);
  double headlessCpu = 0;
  RunHeadless(work.path + "/framed", work.path + "/framed.script", work.path + "/framed/run.film", "", &headlessCpu);
  DemoFilm film;
  if (!ReadRunFilm(ReadWholeFile(work.path + "/framed/run.film"), film)) return Fail("the headless run wrote no film");

  Front = FrontendState{};
  Front.saveFolder = work.path + "/save";
  if (!Prepare(Front.saveFolder + "/zanbrel")) return Fail("cannot make the core's game folder");
  Front.options = {{"zanbrel_data", "keep"}, {"zanbrel_factor", "none"}, {"zanbrel_speedset", "off"}};
  Front.keysByRun = keys;
  // The demo's game ends with a new high-score table: a state saved after it holds the table as
  // it was before, and loads over the table the run left.
  CoreFrontend core;
  if (!OpenCore(core, error) || !StartCore(core)) return Fail("cannot open the core: " + error);
  // A state is saved every few seconds of play, outside the time measured; the last one the
  // core gives is loaded below.
  std::vector<uint8_t> state(core.serializeSize()), saving(state.size());
  bool saved = false;
  uint64_t savedFrame = 0;
  double coreCpu = 0;
  for (uint64_t frame = 250; Front.lastFrame < film.framesShown && !Front.shutdown; frame += 250) {
    const double start = ProcessCpuSeconds();
    RunCoreTo(core, std::min<uint64_t>(frame, film.framesShown));
    coreCpu += ProcessCpuSeconds() - start;
    if (core.serialize(saving.data(), saving.size())) {
      state.swap(saving);
      saved = true;
      savedFrame = Front.lastFrame;
    }
  }
  const uint64_t frames = Front.lastFrame;
  DemoFilm shown;
  const bool same = ReadRunFilm(FilmText(), shown) && shown.digest == film.digest;
  CloseCore(core);

  Front.keysByRun.clear();
  if (!saved || !OpenCore(core, error) || !StartCore(core)) return Fail("cannot save and open again");
  const auto loadStart = std::chrono::steady_clock::now();
  const bool loaded = core.unserialize(state.data(), state.size());
  const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  CloseCore(core);
  if (!loaded) return Fail("the state did not load");

  std::printf("libretro core, demo game.script (%llu frames, %.1f s of play%s):\n",
              static_cast<unsigned long long>(frames), frames * (FramePeriod / 1e9), same ? "" : ", FILM DIFFERS");
  std::printf("  core      %7.1f us CPU a frame (%.2f s)\n", coreCpu / frames * 1e6, coreCpu);
  std::printf("  headless  %7.1f us CPU a frame (%.2f s, the whole process)\n", headlessCpu / film.framesShown * 1e6,
              headlessCpu);
  const double pace = savedFrame / loadSeconds / (1e9 / FramePeriod);
  std::printf("  a state of frame %llu (its journal: %zu bytes of the state's %zu) loads by replay in %.3f s:\n",
              static_cast<unsigned long long>(savedFrame), std::strlen(reinterpret_cast<const char*>(state.data())),
              state.size(), loadSeconds);
  std::printf("    %.0f frames a second, %.0f times the game's pace; the longest journal (%.0f h of play) in about %.0f s\n",
              savedFrame / loadSeconds, pace, LongestJournal / 3600e9, LongestJournal / 1e9 / pace);
  return 0;
}
