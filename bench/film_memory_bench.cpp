// The memory a film takes: the game run headless for an hour and for ten hours of virtual time
// (the title, then level 1 played for 20 s and left with Escape, again and again, so that
// nearly every frame changes what is shown), with PC_FILM and without, and the peak resident
// memory of each run. The film is written as the run goes: its peak should not grow with the
// run's length. Prints the runs' frames, the film's size and the peaks.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace fs = std::filesystem;

namespace {
constexpr double RoundSeconds = 23;  // Enter, 20 s of play, Escape, 3 s on the title

// The peak resident memory, in bytes, of the game run headless in `folder` on the script at
// `script`, with the film at `film` (none when empty).
long PeakOfRun(const std::string& folder, const std::string& script, const std::string& film, double seconds) {
  const ChildRun run = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder,
                                {"PC_HOST=headless", "PC_SCRIPT=" + script,
                                 "PC_TIMEOUT=" + std::to_string(static_cast<long>(seconds) + 60),
                                 film.empty() ? std::string("PC_FILM") : "PC_FILM=" + film},
                                {}, true);
  return run.peakKilobytes * 1024L;
}

// The script of a run of about `seconds` virtual seconds.
void WriteScript(const std::string& path, double seconds) {
  std::ofstream file(path);
  file << "clock 12:00:00.00\nwait 6s\n";
  for (double at = 6; at < seconds; at += RoundSeconds) file << "press Enter\nwait 20s\npress Escape\nwait 3s\n";
}

// The frames a film counts, from its line "frames SHOWN COUNTED DIGEST".
std::string FramesOfFilm(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line))
    if (line.rfind("frames ", 0) == 0) return line.substr(7, line.rfind(' ') - 7);
  return "-";
}
}  // namespace

int main() {
  const std::string folder = FreshGameFolder();
  if (folder.empty()) return 1;
  const std::string script = folder + "/bench-script.txt", film = folder + "/run.film";
  std::printf("%-10s %22s %12s %16s %16s\n", "run", "frames shown, counted", "film MB", "peak MB, film", "peak MB, none");
  for (const double hours : {1.0, 10.0}) {
    WriteScript(script, hours * 3600);
    const long without = PeakOfRun(folder, script, "", hours * 3600);
    const long with = PeakOfRun(folder, script, film, hours * 3600);
    std::error_code error;
    const double filmBytes = static_cast<double>(fs::file_size(film, error));
    std::printf("%-10s %22s %12.1f %16.1f %16.1f\n", (std::to_string(static_cast<int>(hours)) + " h").c_str(),
                FramesOfFilm(film).c_str(), error ? -1.0 : filmBytes / 1e6, with / 1e6, without / 1e6);
    fs::remove(film, error);
  }
  fs::remove_all(folder);
  return 0;
}
