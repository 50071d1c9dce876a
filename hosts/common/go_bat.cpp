/*
 * Finds and reads the batch file in the current folder, then picks the game's speed factor out of
 * its text. Both steps answer with an empty string when they find nothing usable.
 */
#include "hosts/common/go_bat.h"

#include <dirent.h>
#include <strings.h>

#include "hosts/common/read_file.h"

namespace {
constexpr size_t LargestGoBat = 4096;
}  // namespace

std::string ReadGoBat() {
  DIR* folder = opendir(".");
  if (folder == nullptr) return "";
  std::string name;
  while (const dirent* entry = readdir(folder)) {
    if (strcasecmp(entry->d_name, "Go.Bat") == 0) {
      // The name is kept as the folder spells it, since opening the file may depend on case.
      name = entry->d_name;
      break;
    }
  }
  closedir(folder);
  std::string text;
  if (name.empty() || ReadRegularFile(name, LargestGoBat, text) != 0) return "";
  return text;
}

std::string GoBatGameFactor(const std::string& text) {
  const std::string program = "Zanbrel.Exe ";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line that starts with the program's name, in any case, decides: "ZANBREL.EXE  1.02
    // " gives "1.02", while "1.02 x" after the name gives "".
    if (line.size() > program.size() && strncasecmp(line.c_str(), program.c_str(), program.size()) == 0) {
      // The factor is the word after the program's name; a line of blanks after it has none.
      const size_t first = line.find_first_not_of(' ', program.size());
      if (first == std::string::npos) return "";
      const std::string factor = line.substr(first, line.find_last_not_of(' ') + 1 - first);
      return factor.find_first_not_of("0123456789.") == std::string::npos ? factor : "";
    }
    start = end + 1;
  }
  return "";
}
