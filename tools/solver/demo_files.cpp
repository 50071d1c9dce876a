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
#include <regex>
#include <sstream>

#include "tools/assetc/asset_formats.h"

namespace fs = std::filesystem;

namespace {
std::string LevelFileName(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "Zanb%04d.Rel", level);
  return name;
}

bool IsLevelFile(const std::string& name) { return std::regex_match(name, std::regex("Zanb[0-9]{4}\\.Rel", std::regex::icase)); }
}  // namespace

int DemoLevel(const std::string& scriptName) {
  std::smatch match;
  const std::string stem = fs::path(scriptName).stem().string();
  if (!std::regex_match(stem, match, std::regex("level([0-9]{3})"))) return 0;
  return std::stoi(match[1]);
}

std::string EmptyLevelBytes() { return std::string(BoardCells, '\x01'); }

bool PrepareDemoFolder(const std::string& gameDir, const std::string& folder, int level, std::string& error) {
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(gameDir, failure)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || (level != 0 && IsLevelFile(name))) continue;
    fs::copy_file(entry.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing, failure);
    if (failure) break;
  }
  if (failure) {
    error = "cannot copy the game folder " + gameDir + ": " + failure.message();
    return false;
  }
  if (level == 0) return true;
  const std::string levelBytes = ReadWholeFile((fs::path(gameDir) / LevelFileName(level)).string());
  if (levelBytes.size() < BoardCells) {
    error = "no level " + std::to_string(level) + " in " + gameDir;
    return false;
  }
  const int place = level % 2 == 1 ? 1 : 2;
  std::ofstream((fs::path(folder) / LevelFileName(place)).string(), std::ios::binary) << levelBytes;
  if (place == 2) std::ofstream((fs::path(folder) / LevelFileName(1)).string(), std::ios::binary) << EmptyLevelBytes();
  return true;
}

DemoRun ReplayDemo(const std::string& game, const std::string& folder, const std::string& scriptPath,
                   const std::string& name) {
  DemoRun run;
  run.snapPath = folder + "/" + name + ".png";
  run.audioPath = folder + "/" + name + ".wav";
  run.filmPath = folder + "/" + name + ".film";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("PC_HOST", "headless", 1);
    setenv("PC_SCRIPT", scriptPath.c_str(), 1);
    setenv("PC_CAPTURE", folder.c_str(), 1);
    setenv("PC_AUDIO", run.audioPath.c_str(), 1);
    setenv("PC_FILM", run.filmPath.c_str(), 1);
    for (const char* unset : {"PC_CPU", "PC_HEAP", "PC_VIDEO", "PC_SOUNDBLASTER", "PC_CLOCK", "PC_RECORD",
                              "PC_TIMEOUT", "PC_REALTIME"})
      unsetenv(unset);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
    execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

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
    if (line.empty() || line[0] == '#' || line.size() < 67) continue;
    sums[line.substr(66)] = line.substr(0, 64);
  }
  return sums;
}

bool WriteManifest(const std::string& path, const std::map<std::string, std::string>& sums) {
  const std::string temporary = path + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& [name, sum] : sums) file << sum << "  " << name << "\n";
    if (!file.flush()) return false;
  }
  std::error_code failure;
  fs::rename(temporary, path, failure);
  return !failure;
}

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
  volatile int icons = -1;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_image_width(png, info) == 320 &&
        png_get_image_height(png, info) == 200) {
      png_bytepp rows = png_get_rows(png, info);
      int count = 0;
      for (int n = 1; n <= 20 && 310 - 15 * n >= 0; ++n) {
        bool whole = true;
        for (int y = 0; y < icon.Height && whole; ++y)
          for (int x = 0; x < icon.Width && whole; ++x) {
            const uint8_t want = icon.Pixels[static_cast<size_t>(y * icon.Width + x)];
            whole = want == 0 || rows[5 + y][310 - 15 * n + x] == want;
          }
        if (!whole) break;
        ++count;
      }
      icons = count;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return icons;
}

std::vector<std::string> DemoScripts(const std::string& folder) {
  std::vector<std::string> scripts;
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
    if (entry.path().extension() == ".script") scripts.push_back(entry.path().string());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

std::string MakeWorkFolder(const std::string& what) {
  std::string pattern = (fs::temp_directory_path() / ("zanbrel-" + what + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

void RemoveWorkFolder(const std::string& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}
