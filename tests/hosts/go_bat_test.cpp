#include <gtest/gtest.h>

#include "hosts/common/go_bat.h"

// The factor the game starts with, as the speed utility's batch file gives it: the word after
// the program's name, whatever the case or the blanks around it; none where there is no number.
TEST(GoBat, TheFactorIsTheNumberAfterTheProgramsName) {
  const struct {
    const char* text;
    const char* factor;
  } cases[] = {
      {"@Echo Off\r\nZanbrel.Exe 1.01\r\n", "1.01"},
      {"@Echo Off\nzanbrel.exe   0.96  \n", "0.96"},
      {"Zanbrel.Exe 2.5", "2.5"},
      {"@Echo Off\r\nZanbrel.Exe  \r\n", ""},
      {"Zanbrel.Exe fast\n", ""},
      {"@Echo Off\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GoBatGameFactor(c.text), c.factor) << c.text;
}
