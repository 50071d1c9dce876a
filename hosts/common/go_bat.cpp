#include "hosts/common/go_bat.h"

#include <dirent.h>
#include <strings.h>

#include "hosts/common/read_file.h"

namespace {
constexpr size_t LargestGoBat = 4096;

// DOS splits a command line at spaces, tabs and the other control characters.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The line's words: runs of characters between blanks.
std::vector<std::string> LineWords(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The command interpreter finds the game by its name alone or with its extension.
bool IsGameCommand(const std::string& word) {
  return strcasecmp(word.c_str(), "Zanbrel.Exe") == 0 || strcasecmp(word.c_str(), "Zanbrel") == 0;
}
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

std::vector<GoBatRun> GoBatGameRuns(const std::string& text) {
  std::vector<GoBatRun> runs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> words = LineWords(text.substr(start, end - start));
    start = end + 1;
    // An "@" before the command only keeps the line from being echoed.
    if (!words.empty() && words.front().front() == '@') {
      words.front().erase(0, 1);
      if (words.front().empty()) words.erase(words.begin());
    }
    if (words.empty() || !IsGameCommand(words.front())) continue;
    runs.emplace_back(words.begin() + 1, words.end());
  }
  return runs;
}

std::string GoBatGameFactor(const std::string& text) {
  const std::vector<GoBatRun> runs = GoBatGameRuns(text);
  return runs.empty() || runs.front().empty() ? "" : runs.front().front();
}

std::string GoBatRunsText(const std::vector<GoBatRun>& runs) {
  std::string text;
  for (const GoBatRun& run : runs) {
    for (const std::string& word : run) text += word + '\0';
    text += '\0';
  }
  return text;
}
