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
  return a.size() == b.size() && (anyCase ? strncasecmp(a.data(), b.data(), a.size()) == 0 : a == b);
}

uint32_t RotateRight(uint32_t value, int count) { return (value >> count) | (value << (32 - count)); }
}  // namespace

int NumberInName(const std::string& name, const std::string& prefix, size_t fewest, size_t most,
                 const std::string& suffix, bool anyCase) {
  if (name.size() < prefix.size() + suffix.size()) return -1;
  const size_t digits = name.size() - prefix.size() - suffix.size();
  if (digits < fewest || digits > most || !SameText(name.substr(0, prefix.size()), prefix, anyCase) ||
      !SameText(name.substr(prefix.size() + digits), suffix, anyCase))
    return -1;
  int number = 0;
  for (char c : name.substr(prefix.size(), digits)) {
    if (c < '0' || c > '9' || number > 99999999) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

int DemoLevel(const std::string& scriptName) {
  return std::max(0, NumberInName(fs::path(scriptName).stem().string(), "level", 3, 3, "", false));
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
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("PC_HOST", "headless", 1);
    setenv("PC_SCRIPT", scriptPath.c_str(), 1);
    setenv("PC_CAPTURE", folder.c_str(), 1);
    setenv("PC_AUDIO", run.audioPath.c_str(), 1);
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

std::string Sha256Hex(const std::string& bytes) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string message = bytes;
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  message += '\x80';
  while (message.size() % 64 != 56) message += '\0';
  for (int i = 7; i >= 0; --i) message += static_cast<char>(bits >> (8 * i));
  for (size_t block = 0; block < message.size(); block += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(message.data() + block + 4 * i);
      w[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const uint32_t add[8] = {a, b, c, d, e, f, g, hh};
    for (int i = 0; i < 8; ++i) h[i] += add[i];
  }
  char hex[65];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 8 * i, 9, "%08x", h[i]);
  return hex;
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
