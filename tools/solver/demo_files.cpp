/*
 * Replays recorded demo scripts through the game in a prepared folder and reduces the film of a
 * run to short lines of frame digests that can be kept and compared. ReadRunFilm builds a DemoFilm
 * from a run's own film, DemoFramesText writes it as text and ReadDemoFrames reads that text back,
 * so FirstDifferingFrame can compare either kind. In a DemoFilm, lines are keyed by their first
 * frame, and a line in which nothing changes is left out and rebuilt by LineOf when needed.
 * Further helpers handle checksum manifests, count icons in a screenshot, and make and remove work
 * folders.
 */
#include "tools/solver/demo_files.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <sstream>

#include "machine/seam.h"
#include "os/work_file.h"
#include "tools/assetc/asset_formats.h"

namespace fs = std::filesystem;

namespace {
std::string LevelFileName(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "Zanb%04d.Rel", level);
  return name;
}

bool IsLevelFile(const std::string& name) { return NumberInName(name, "Zanb", 4, 4, ".Rel", true) >= 0; }

bool SameText(const std::string& a, const std::string& b, bool anyCase) {
  // Equal sizes are checked first, so the bounded comparison covers both texts completely.
  return a.size() == b.size() && (anyCase ? strncasecmp(a.data(), b.data(), a.size()) == 0 : a == b);
}

}  // namespace

// Returns the number between prefix and suffix, or -1 when the name does not fit. With "Zanb" and
// ".Rel", "Zanb0012.Rel" leaves 4 digits and gives 12.
int NumberInName(const std::string& name, const std::string& prefix, size_t fewest, size_t most,
                 const std::string& suffix, bool anyCase) {
  // Checked before the subtraction below, whose unsigned result would otherwise wrap to a huge
  // digit count.
  if (name.size() < prefix.size() + suffix.size()) return -1;
  const size_t digits = name.size() - prefix.size() - suffix.size();
  if (digits < fewest || digits > most || !SameText(name.substr(0, prefix.size()), prefix, anyCase) ||
      !SameText(name.substr(prefix.size() + digits), suffix, anyCase))
    return -1;
  int number = 0;
  for (char c : name.substr(prefix.size(), digits)) {
    // The limit is tested before the multiplication: 99999999 may still grow to 999999999, which
    // fits a 32-bit int, and one digit more is refused.
    if (c < '0' || c > '9' || number > 99999999) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// "level007.script" gives 7. A name of another form gives 0, which PrepareDemoFolder takes as a
// request for the whole game folder.
int DemoLevel(const std::string& scriptName) {
  return std::max(0, NumberInName(fs::path(scriptName).stem().string(), "level", 3, 3, "", false));
}

// Value 1 is an open cell, so this board has neither blocked nor marked cells.
std::string EmptyLevelBytes() { return std::string(BoardCells, '\x01'); }

bool PrepareDemoFolder(const std::string& gameDir, const std::string& folder, int level, std::string& error) {
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(gameDir, failure)) {
    const std::string name = entry.path().filename().string();
    // When one level is asked for, the game's level files are held back, and the only ones this
    // function puts in the folder are those written at the end.
    if (!entry.is_regular_file() || (level != 0 && IsLevelFile(name))) continue;
    fs::copy_file(entry.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing, failure);
    // Stop at once, because the next successful copy would clear the error code. A game folder
    // that cannot be opened sets it too, and the loop then does not run.
    if (failure) break;
  }
  if (failure) {
    error = "cannot copy the game folder " + gameDir + ": " + failure.message();
    return false;
  }
  if (level == 0) return true;
  const std::string levelBytes = ReadWholeFile((fs::path(gameDir) / LevelFileName(level)).string());
  // A missing file reads as an empty string, so this test covers both absent and short levels.
  if (levelBytes.size() < BoardCells) {
    error = "no level " + std::to_string(level) + " in " + gameDir;
    return false;
  }
  // The level keeps its parity: level 7 is written as Zanb0001.Rel, while level 12 is written as
  // Zanb0002.Rel with an empty level 1 before it.
  const int place = level % 2 == 1 ? 1 : 2;
  std::ofstream((fs::path(folder) / LevelFileName(place)).string(), std::ios::binary) << levelBytes;
  if (place == 2) std::ofstream((fs::path(folder) / LevelFileName(1)).string(), std::ios::binary) << EmptyLevelBytes();
  return true;
}

DemoRun ReplayDemo(const std::string& game, const std::string& folder, const std::string& scriptPath,
                   const std::string& name, const std::string& keptFrames) {
  DemoRun run;
  run.snapPath = folder + "/" + name + ".png";
  run.audioPath = folder + "/" + name + ".wav";
  run.filmPath = folder + "/" + name + ".film";
  // Buffered output would be copied into the child by fork and written a second time when freopen
  // closes its stdout.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // From here on relative paths start at the work folder, so a relative game path would be
    // looked up there and not in the caller's folder.
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("PC_HOST", "headless", 1);
    setenv("PC_SCRIPT", scriptPath.c_str(), 1);
    setenv("PC_CAPTURE", folder.c_str(), 1);
    setenv("PC_AUDIO", run.audioPath.c_str(), 1);
    setenv("PC_FILM", run.filmPath.c_str(), 1);
    // Settings inherited from the caller must not change the replay. PC_FILMSNAP is cleared as
    // well and set again only when frames are to be kept.
    for (const char* unset : {"PC_CPU", "PC_HEAP", "PC_VIDEO", "PC_SOUNDBLASTER", "PC_CLOCK", "PC_RECORD",
                              "PC_TIMEOUT", "PC_REALTIME", "PC_FILMSNAP"})
      unsetenv(unset);
    if (!keptFrames.empty()) setenv("PC_FILMSNAP", keptFrames.c_str(), 1);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
    execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Only a normal exit sets the code. A failed fork or a death by signal leaves the value DemoRun
  // starts with, and 127 can mean that the child never reached the game.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

namespace {
constexpr const char* SameAsBefore = "..";

// A line of the kept film from the digests of its frames (16 hex digits, or ".." for a frame
// that shows what the one before it showed).
std::string FramesLine(const std::vector<std::string>& digests) {
  std::string all, cut;
  for (const std::string& digest : digests) {
    all += digest + " ";
    cut += digest.substr(0, 2);
  }
  // The eight-digit digest covers the full frame digests, so it can reveal a change that the
  // two-digit cuts hide. With the space it takes 9 characters, and the pairs for the frames start
  // at index 9.
  return Sha256Hex(all).substr(0, 8) + " " + cut;
}

// The line of frames from `first` on that shows nothing new (left out of the kept film).
std::string StillLine(uint64_t first, uint64_t framesShown) {
  // The last line of a film may be shorter. Both ends count: frames 21 to 25 are 25 + 1 - 21 = 5.
  const uint64_t count = framesShown >= first + FramesALine - 1 ? FramesALine : framesShown + 1 - first;
  return FramesLine(std::vector<std::string>(count, SameAsBefore));
}

std::string LineOf(const DemoFilm& film, uint64_t first) {
  // Past the end of the film the line is empty, which differs from every real line, so a shorter
  // film shows up as a difference.
  if (first > film.framesShown) return "";
  const auto line = film.lines.find(first);
  return line != film.lines.end() ? line->second : StillLine(first, film.framesShown);
}

bool ReadFramesHeader(std::istringstream& lines, DemoFilm& film) {
  std::string line, word, counted;
  while (std::getline(lines, line) && (line.empty() || line[0] == '#')) {
  }
  std::istringstream header(line);
  // The counted field is only stepped over. The film digest must have 64 characters, the length of
  // a SHA-256 in hex.
  return header >> word >> film.framesShown >> counted >> film.digest && word == "frames" && film.digest.size() == 64;
}
}  // namespace

bool ReadRunFilm(const std::string& filmText, DemoFilm& film) {
  film = DemoFilm{};
  std::istringstream lines(filmText);
  if (!ReadFramesHeader(lines, film)) return false;
  std::string line;
  std::getline(lines, line);  // the sound
  std::vector<std::string> digests;
  uint64_t first = 1;
  // Pads the current line to its full length or to the film's end, stores it only if some frame
  // shows something new, and moves on to the next line.
  auto finishLine = [&]() {
    while (digests.size() < FramesALine && first + digests.size() <= film.framesShown) digests.push_back(SameAsBefore);
    if (std::any_of(digests.begin(), digests.end(), [](const std::string& d) { return d != SameAsBefore; }))
      film.lines[first] = FramesLine(digests);
    digests.clear();
    first += FramesALine;
  };
  // The run's film lists only some frames, and the gaps are filled with "..". If frames 1 and 4
  // are listed and share a line, it holds the digest of 1, two fillers and the digest of 4. The
  // number test refuses frames that are repeated, out of order or past the end.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    uint64_t number = 0;
    std::string seconds, digest;
    if (!(fields >> number >> seconds >> digest) || digest.size() != 16 || number < first + digests.size() ||
        number > film.framesShown)
      return false;
    while (number >= first + FramesALine) finishLine();
    while (first + digests.size() < number) digests.push_back(SameAsBefore);
    digests.push_back(digest);
  }
  while (first <= film.framesShown) finishLine();
  return true;
}

bool ReadDemoFrames(const std::string& framesText, DemoFilm& film) {
  film = DemoFilm{};
  std::istringstream lines(framesText);
  if (!ReadFramesHeader(lines, film)) return false;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    uint64_t first = 0;
    std::string digest, frames;
    // Exactly 8 characters are required because the comparing and counting code expects the frame
    // pairs from index 9 on.
    if (!(fields >> first >> digest >> frames) || digest.size() != 8) return false;
    film.lines[first] = digest + " " + frames;
  }
  return true;
}

std::string DemoFramesText(const std::string& name, const DemoFilm& film) {
  uint64_t counted = 0;
  std::string text = "# " + name + "'s film: " + std::to_string(FramesALine) +
                     " frames a line from the frame numbered first, a digest of the line, each frame's\n"
                     "# digest cut to two hex digits (.. where a frame shows what the one before it showed)\n";
  std::string body;
  for (const auto& [first, line] : film.lines) {
    body += std::to_string(first) + " " + line + "\n";
    // Steps over the line digest and counts the pairs that are not "..": "0123abcd ab..cd" adds 2.
    for (size_t at = 9; at + 2 <= line.size(); at += 2) counted += line.compare(at, 2, SameAsBefore) != 0;
  }
  return text + "frames " + std::to_string(film.framesShown) + " " + std::to_string(counted) + " " + film.digest +
         "\n" + body;
}

// Returns the number of the first frame that differs, counted from 1, or 0 when none is found.
// Zero also results when the film digests differ but no line does.
uint64_t FirstDifferingFrame(const DemoFilm& before, const DemoFilm& now) {
  if (before.digest == now.digest && before.framesShown == now.framesShown) return 0;
  const uint64_t longest = std::max(before.framesShown, now.framesShown);
  for (uint64_t first = 1; first <= longest; first += FramesALine) {
    const std::string a = LineOf(before, first), b = LineOf(now, first);
    if (a == b) continue;
    // Turns a text position into a frame: index 13 is the third pair, so the frame is first + 2. A
    // pair present in only one film counts as different.
    for (size_t at = 9; at < std::max(a.size(), b.size()); at += 2)
      if (at >= a.size() || at >= b.size() || a.compare(at, 2, b, at, 2) != 0) return first + (at - 9) / 2;
    // The line digests differ though all pairs agree, so the exact frame cannot be told and the
    // start of the line is reported.
    return first;
  }
  return 0;
}

std::string FrameText(uint64_t frame) {
  char text[64];
  // The product is in nanoseconds, hence the division by 1e9 for seconds.
  std::snprintf(text, sizeof text, "frame %llu (%.3f s)", static_cast<unsigned long long>(frame),
                static_cast<double>(frame * FramePeriod) / 1e9);
  return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::map<std::string, std::string> ReadManifest(const std::string& path) {
  std::map<std::string, std::string> sums;
  std::istringstream lines(ReadWholeFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    // A line holds 64 hex digits, two separating characters and the name from index 66, so 67 is
    // the shortest with a name. Shorter lines are skipped without an error.
    if (line.empty() || line[0] == '#' || line.size() < 67) continue;
    sums[line.substr(66)] = line.substr(0, 64);
  }
  return sums;
}

bool WriteManifest(const std::string& path, const std::map<std::string, std::string>& sums) {
  std::string text;
  // The map is ordered by name, so the same sums give the same text. Comment lines from a manifest
  // read earlier are not written back.
  for (const auto& [name, sum] : sums) text += sum + "  " + name + "\n";
  return WriteWholeFile(path, text.data(), text.size());
}

// Returns -1 when nothing could be counted, as for an unreadable file or a picture of another
// format, and 0 when the picture was read but shows no icon.
int LifeIconsInSnap(const std::string& snapPath, const std::string& spriteGroupPath) {
  Bytes group;
  std::vector<DecodedPicture> sprites;
  std::string error;
  if (!ReadBinaryFile(spriteGroupPath, group) || !DecodeGroup(group, sprites, error) || sprites.size() < 6) return -1;
  const DecodedPicture& icon = sprites[5];
  FILE* file = std::fopen(snapPath.c_str(), "rb");
  if (!file) return -1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Volatile because a libpng error jumps back to setjmp, after which a plain local changed in
  // between would have no certain value.
  volatile int icons = -1;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Packing spreads pixels of fewer than 8 bits to one byte each, so the rows can be compared
    // with the sprite's palette indices.
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_image_width(png, info) == 320 &&
        png_get_image_height(png, info) == 200) {
      png_bytepp rows = png_get_rows(png, info);
      int count = 0;
      // Icons are looked for from right to left, 15 pixels apart: the first starts at column 295,
      // the twentieth at column 10.
      for (int n = 1; n <= 20 && 310 - 15 * n >= 0; ++n) {
        bool whole = true;
        for (int y = 0; y < icon.Height && whole; ++y)
          for (int x = 0; x < icon.Width && whole; ++x) {
            const uint8_t want = icon.Pixels[static_cast<size_t>(y * icon.Width + x)];
            // Index 0 is transparent in the sprite, so the background there may have any colour.
            whole = want == 0 || rows[5 + y][310 - 15 * n + x] == want;
          }
        // The first gap ends the count, so an icon further left is not included.
        if (!whole) break;
        ++count;
      }
      icons = count;
    }
  }
  // Reached after success and after an error alike. The rows belong to info and are gone after
  // this call.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return icons;
}

std::vector<std::string> DemoScripts(const std::string& folder) {
  std::vector<std::string> scripts;
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
    if (entry.path().extension() == ".script") scripts.push_back(entry.path().string());
  // Directory order is unspecified, so sorting gives the same order on every run. A folder that
  // cannot be read gives an empty list.
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

std::string MakeWorkFolder(const std::string& what) {
  std::string pattern = (fs::temp_directory_path() / ("zanbrel-" + what + "-XXXXXX")).string();
  // mkdtemp fills the X's in place and creates the folder. The caller owns it and passes it to
  // RemoveWorkFolder; an empty result means that none was made.
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

void RemoveWorkFolder(const std::string& folder) {
  std::error_code ignored;
  // The test for an empty name lets a caller pass on a failed MakeWorkFolder result unchanged.
  if (!folder.empty()) fs::remove_all(folder, ignored);
}
