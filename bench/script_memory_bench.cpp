// The memory a script takes: the game run headless with scripts of three shapes, each at the
// largest size a script may have (16 MiB) or as the shape is usually made, and the peak
// resident memory of the run beside that of a run with a script of one line. Prints, for each
// shape, the script's size, the run's peak and the peak above the small run's per script byte.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace fs = std::filesystem;

namespace {
constexpr size_t LargestScript = 16 << 20;

// The peak resident memory, in bytes, of the game run headless in `folder` with the script
// in the file `path`. (The bench holds no script itself meanwhile: the child's peak counts
// what it shared with the bench before it started the game.)
long PeakOfRun(const std::string& folder, const std::string& path) {
  const ChildRun run = RunChild(ZANBREL_BINARY_DIR "/Zanbrel", folder,
                                {"PC_HOST=headless", "PC_SCRIPT=" + path, "PC_CLOCK=12:00:00.00",
                                 "PC_TIMEOUT=60"},  // virtual seconds: the run goes well into each script
                                {}, true);
  return run.peakKilobytes * 1024L;
}

// Writes the script of a shape: `head`, then `line` as often as fits in `bytes` with `tail`.
// Returns its size.
size_t WriteScript(const std::string& path, const std::string& head, const std::string& line,
                   const std::string& tail, size_t bytes) {
  std::ofstream file(path, std::ios::binary);
  size_t size = head.size() + tail.size();
  file << head;
  for (; size + line.size() <= bytes; size += line.size()) file << line;
  file << tail;
  return size;
}
}  // namespace

int main() {
  const std::string folder = FreshGameFolder();
  if (folder.empty()) return 1;

  const std::string path = folder + "/bench-script.txt";
  WriteScript(path, "idle\n", "", "", 0);
  const long small = PeakOfRun(folder, path);
  std::printf("%-34s %10s %10s %16s\n", "script", "bytes", "peak MB", "above / byte");
  std::printf("%-34s %10d %10.1f %16s\n", "idle (the run without a script)", 5, small / 1e6, "");
  struct Shape {
    const char* what;
    const char *head, *line, *tail;
    size_t bytes;
  };
  const Shape shapes[] = {
      {"one type line of 16 MiB", "type ", "a", "\n", LargestScript},
      {"a million presses", "", "press A\n", "", 8000000},
      {"16 MiB of up A", "", "up A\n", "", LargestScript},
  };
  for (const Shape& shape : shapes) {
    const size_t size = WriteScript(path, shape.head, shape.line, shape.tail, shape.bytes);
    const long peak = PeakOfRun(folder, path);
    std::printf("%-34s %10zu %10.1f %16.2f\n", shape.what, size, peak / 1e6,
                static_cast<double>(peak - small) / static_cast<double>(size));
  }
  fs::remove_all(folder);
  return 0;
}
