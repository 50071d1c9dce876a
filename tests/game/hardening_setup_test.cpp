// The PC's own inputs at their worst: every PC_ setting and script fault stops the game before
// it starts, with one line that names the setting (and the script's line), exit status 125.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Every row gives the first three fields. setUp defaults to an empty function, so only rows that
// need a link, a pipe or a large file on disk name it.
struct BadSetup {
  // Handed to the run unchanged. It stays empty in the rows whose fault lies in the script's text
  // alone.
  std::map<std::string, std::string> environment;
  std::string script;  // empty: none
  // Compared as a prefix, so a row may stop at "PC_SCRIPT: " where the rest of the wording is left
  // open, or run on to pin down how a value is quoted, escaped and cut.
  std::string start;   // the line begins so
  // Called after the game's files are copied in and before the program runs, so relative names in
  // the settings, such as "film" or "loop/x", find what it made.
  std::function<void(const std::string& folder)> setUp = {};  // in the game's folder
};

// Repeats one wait line, so that the sum is at fault and not a single length. In nanoseconds
// 4000000000s is 4e18. Five of them make 2e19, more than 64 bits hold (about 1.8e19); two make
// 8e18, which still fits, yet the row that uses two expects a refusal as well.
std::string Waits(int count, const std::string& length) {
  std::string script;
  for (int i = 0; i < count; ++i) script += "wait " + length + "\n";
  return script;
}

// GoogleTest finds this through the argument's namespace, so it has to stay beside BadSetup. A
// failing row then shows its expected line instead of the raw bytes of the struct.
void PrintTo(const BadSetup& setup, std::ostream* out) {
  *out << setup.start;
}

// Several values are picked to look harmless after a careless conversion. 18446744073709551617 is
// 2^64 + 1 and would wrap to 1; 18014398509481985K is (2^54 + 1) * 1024 and would wrap to 1024.
// The script with a zero byte gives its length, 14, because a plain literal would end at that byte
// and lose the "x" behind it.
const BadSetup BadSetups[] = {
    {{{"PC_CPU", "nan"}}, "", "PC_CPU: bad value \"nan\""},
    {{{"PC_CPU", "1e999"}}, "", "PC_CPU: bad value"},
    {{{"PC_CPU", "0"}}, "", "PC_CPU: bad value"},
    {{{"PC_HEAP", "-1"}}, "", "PC_HEAP: bad value"},
    {{{"PC_HEAP", "18446744073709551617"}}, "", "PC_HEAP: bad value"},
    {{{"PC_HEAP", "12KB"}}, "", "PC_HEAP: bad value"},
    {{{"PC_TIMEOUT", "nan"}}, "", "PC_TIMEOUT: bad value"},
    {{{"PC_TIMEOUT", "-1"}}, "", "PC_TIMEOUT: bad value"},
    {{{"PC_CLOCK", "24:00:00"}}, "", "PC_CLOCK: bad value"},
    {{{"PC_CLOCK", "-1:00:00"}}, "", "PC_CLOCK: bad value"},
    {{{"PC_CLOCK", "12:00:00.5x"}}, "", "PC_CLOCK: bad value"},
    {{{"PC_SOUNDBLASTER", "A2G0 I7"}}, "", "PC_SOUNDBLASTER: bad value"},
    {{{"PC_SOUNDBLASTER", "A220 I99"}}, "", "PC_SOUNDBLASTER: bad value"},
    {{{"PC_SCALE", "99999999999999999999"}}, "", "PC_SCALE: bad value"},
    {{{"PC_REALTIME", "yes"}}, "", "PC_REALTIME: bad value"},
    {{{"PC_PAUSE", "sometimes"}}, "", "PC_PAUSE: bad value"},
    {{{"PC_RENDER", "vulkan"}}, "", "PC_RENDER: bad value"},
    {{{"PC_VERBOSE", "yes"}}, "", "PC_VERBOSE: bad value"},
    {{{"PC_VSYNC", "on"}}, "", "PC_VSYNC: bad value"},
    {{{"PC_FILTER", "linear"}}, "", "PC_FILTER: bad value"},
    {{{"PC_SKIPWAITS", "2"}}, "", "PC_SKIPWAITS: bad value"},
    {{{"PC_HOST", "window"}}, "", "PC_HOST: bad value"},
    {{{"PC_CAPTURE", ""}}, "", "PC_CAPTURE: bad value"},
    {{{"PC_CAPTURE", "no-such-folder"}}, "", "PC_CAPTURE: no folder"},
    {{{"PC_RECORD", "."}}, "", "PC_RECORD: cannot write"},
    {{{"PC_RECORD", "no-such-folder/keys"}}, "", "PC_RECORD: cannot write"},
    {{{"PC_AUDIO", "."}}, "", "PC_AUDIO: cannot write"},
    {{{"PC_FILM", "."}}, "", "PC_FILM: cannot write"},
    {{{"PC_FILM", "film"}}, "", "PC_FILM: cannot write film: a link, never written through",
     [](const std::string& folder) {
       // The target exists, so the refusal must come from film being a link and not from a missing
       // file behind it.
       WriteFileBytes(folder + "/elsewhere", "");
       std::filesystem::create_symlink("elsewhere", folder + "/film");
     }},
    {{{"PC_FILMSNAP", "12,x"}}, "", "PC_FILMSNAP: bad value"},
    {{{"PC_FILMSNAP", ""}}, "", "PC_FILMSNAP: bad value"},
    {{{"PC_FILMSNAP", "1,,2"}}, "", "PC_FILMSNAP: bad value"},
    {{{"PC_SCRIPT", "."}}, "", "PC_SCRIPT: cannot read"},
    {{{"PC_SCRIPT", "no-such-script"}}, "", "PC_SCRIPT: cannot read"},
    // Captures go into the capture folder only.
    {{}, "snap ../outside\n", "PC_SCRIPT: "},
    {{}, "snap /tmp/outside\n", "PC_SCRIPT: "},
    {{}, "text sub/outside\n", "PC_SCRIPT: "},
    {{}, "idle\nwait 9999999999s\n", "PC_SCRIPT: "},
    {{}, "press #FF\n", "PC_SCRIPT: "},
    {{}, "press #E0\n", "PC_SCRIPT: "},
    {{}, "idle\nclock 12:00:00.00\n", "PC_SCRIPT: "},
    {{}, std::string("press Enter\0x\n", 14), "PC_SCRIPT: "},
    {{}, "type \xC3\xA9t\xC3\xA9\n", "PC_SCRIPT: "},
    {{}, "wait " + std::string(1 << 20, '9') + "s\n", "PC_SCRIPT: "},
    // Waits that are each short enough, but together would run the clock round.
    {{}, Waits(5, "4000000000s"), "PC_SCRIPT: ", },
    {{}, Waits(2, "4000000000s") + "press Enter\n", "PC_SCRIPT: "},
    // Numbers that overflow, and garbage after a value.
    {{{"PC_HEAP", "18014398509481985K"}}, "", "PC_HEAP: bad value"},
    {{{"PC_SOUNDBLASTER", "A220 I7" + std::string(130, ' ') + "garbage"}}, "", "PC_SOUNDBLASTER: bad value"},
    {{{"PC_SOUNDBLASTER", "A220 I7 Dx"}}, "", "PC_SOUNDBLASTER: bad value"},
    {{{"PC_SCALE", " 2"}}, "", "PC_SCALE: bad value"},
    // Values shown escaped and cut: newlines, a very long value, bytes that are not UTF-8.
    {{{"PC_CPU", "1\nfast"}}, "", "PC_CPU: bad value \"1\\nfast\" ("},
    {{{"PC_CPU", std::string(100000, '7')}}, "", "PC_CPU: bad value \"" + std::string(60, '7') + "...\" ("},
    {{{"PC_VIDEO", "\xff\xfe\""}}, "", "PC_VIDEO: bad value \"\\xff\\xfe\\\"\" ("},
    // Places that are no places: a name too long for the system, a loop of links.
    {{{"PC_CAPTURE", std::string(300, 'c')}}, "", "PC_CAPTURE: cannot use " + std::string(60, 'c') + "...: File name too long"},
    {{{"PC_CAPTURE", "loop/x"}}, "", "PC_CAPTURE: cannot use loop/x: Too many levels of symbolic links",
     [](const std::string& folder) { std::filesystem::create_symlink("loop", folder + "/loop"); }},
    {{{"PC_RECORD", "keys"}}, "", "PC_RECORD: cannot write keys: a link, never written through",
     [](const std::string& folder) {
       WriteFileBytes(folder + "/elsewhere", "");
       // The target is relative and is looked up from the link's own folder, so it means the file
       // written just above.
       std::filesystem::create_symlink("elsewhere", folder + "/keys");
     }},
    // Scripts that are no files, or too large to be one.
    {{{"PC_SCRIPT", "/dev/zero"}}, "", "PC_SCRIPT: cannot read /dev/zero: not a regular file"},
    {{{"PC_SCRIPT", "fifo"}}, "", "PC_SCRIPT: cannot read fifo: not a regular file",
     [](const std::string& folder) { mkfifo((folder + "/fifo").c_str(), 0644); }},
    {{{"PC_SCRIPT", "huge"}}, "", "PC_SCRIPT: cannot read huge: larger than 16 MiB",
     [](const std::string& folder) {
       // resize_file works only on a file that exists, so an empty one is made first.
       WriteFileBytes(folder + "/huge", "");
       // One byte over the limit: 16 << 20 is 16777216, and the file gets 16777217. Growing it
       // this way writes no data from here.
       std::filesystem::resize_file(folder + "/huge", (16 << 20) + 1);
     }},
};

class HardeningSetupTest : public ::testing::TestWithParam<BadSetup> {};

// The game sits one level below the temporary folder, so a capture that climbs out with
// "../outside" lands where the checks at the end can see it.
TEST_P(HardeningSetupTest, StopsBeforeTheStartWithOneLine) {
  const BadSetup& setup = GetParam();
  const TempFolder temp;
  const std::string& outside = temp.path;
  const std::string folder = outside + "/game";
  std::filesystem::create_directory(folder);
  CopyGameFolder(folder);
  // Calling an empty std::function throws, hence the test for rows without a setUp.
  if (setup.setUp) setup.setUp(folder);
  const ProgramRun run = RunHeadless("Zanbrel", folder, setup.script, {}, setup.environment);
  EXPECT_EQ(run.exitCode, 125) << run.output;
  // With start position 0, rfind tries the front of the output only: 0 means the prefix matches,
  // and anything else gives npos.
  EXPECT_EQ(run.output.rfind(setup.start, 0), 0u) << run.output;
  // This also proves the escaping: the value "1\nfast" printed raw would add a second newline.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_FALSE(std::filesystem::exists(outside + "/outside.png"));
  // The game folder must be the only entry, which catches strays of any name, such as a text
  // capture, and not just the PNG above.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                          std::filesystem::directory_iterator()),
            1);
}

// Named by the line and the case's place: several cases begin their line alike, and a suite
// whose tests share a name cannot order its clean-up after all of them.
INSTANTIATE_TEST_SUITE_P(EverySetting, HardeningSetupTest, ::testing::ValuesIn(BadSetups),
                         [](const ::testing::TestParamInfo<BadSetup>& info) {
                           return TestNameOf(info.param.start) + "_" + std::to_string(info.index);
                         });

}  // namespace
