// The graphics demonstration runs on the headless PC, shows its screen and ends on a key.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(GraphicsDemo, DrawsItsScreenAndEndsOnAKey) {
  const TempFolder temp;
  const std::string& folder = temp.path;
  const ProgramRun run =
      RunHeadless("graphics_demo", folder, "wait 2s\nsnap demo\npress Enter\nwait 2s\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Graphics demo done."), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder + "/demo.png"));
}

}  // namespace
