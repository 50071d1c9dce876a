// The settings table: each row's default is what the setting is when nobody sets it, and the
// README's and the man page's lists of settings are exactly its rows, in its order.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/settings_table.h"
#include "tests/support/test_support.h"

namespace {
std::vector<std::string> SourceLines(const std::string& file) {
  std::ifstream in(std::string(ZANBREL_SOURCE_DIR) + "/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines from the first that is `first` up to (not with) the first after it that `ends`.
std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& first,
                                      const std::regex& ends) {
  std::vector<std::string> part;
  bool inside = false;
  for (const std::string& line : lines) {
    if (!inside) {
      inside = line == first;
      continue;
    }
    if (std::regex_search(line, ends)) break;
    part.push_back(line);
  }
  return part;
}
}  // namespace

TEST(SettingsTable, EachDefaultIsTheValueOfASettingNobodySets) {
  const RunSettings unset;
  for (const SettingRow& row : SettingRows) {
    RunSettings taken;
    const bool good = row.take(row.defaultValue, taken);
    // A setting whose default is no text (the host's choice, no script, the local time) may
    // refuse an empty value; any other default is a good value that changes nothing.
    if (*row.defaultValue != 0) {
      EXPECT_TRUE(good) << row.variable;
    }
    if (good) {
      EXPECT_EQ(taken.host, unset.host) << row.variable;
      EXPECT_EQ(taken.machine, unset.machine) << row.variable;
    }
  }
}

TEST(SettingsTable, EachRowHasOneVariableAndTheFileNamesAreUnique) {
  for (size_t i = 0; i < SettingRows.size(); ++i) {
    const SettingRow& row = SettingRows[i];
    EXPECT_EQ(SettingRowOf(row.variable), &row) << row.variable;
    EXPECT_EQ(row.section == nullptr, row.name == nullptr) << row.variable;
    for (size_t j = i + 1; j < SettingRows.size() && row.section; ++j) {
      const SettingRow& other = SettingRows[j];
      if (other.section) {
        EXPECT_FALSE(std::string(row.section) + "." + row.name == std::string(other.section) + "." + other.name)
            << row.variable << " and " << other.variable;
      }
    }
  }
}

TEST(SettingsTable, TheReadmeListsExactlyItsRows) {
  std::vector<std::string> expected;
  for (const SettingRow& row : SettingRows) expected.push_back("| `" + std::string(row.variable) + "` | " + row.help + " |");
  std::vector<std::string> listed = LinesBetween(SourceLines("README.md"), "| variable | meaning |", std::regex("^$"));
  ASSERT_FALSE(listed.empty()) << "no table of settings in the README";
  listed.erase(listed.begin());  // |---|---|
  EXPECT_EQ(listed, expected);
}

TEST(SettingsTable, TheManPageListsExactlyItsRows) {
  std::vector<std::string> expected;
  for (const SettingRow& row : SettingRows) expected.push_back(row.variable);
  const std::vector<std::string> section =
      LinesBetween(SourceLines("packaging/zanbrel.6.in"), ".SH ENVIRONMENT", std::regex("^\\.SH "));
  std::vector<std::string> listed;
  for (size_t i = 0; i + 1 < section.size(); ++i) {
    std::smatch name;
    if (section[i] == ".TP" && std::regex_match(section[i + 1], name, std::regex("\\.B (PC_[A-Z]+)")))
      listed.push_back(name[1]);
  }
  EXPECT_EQ(listed, expected);
}
