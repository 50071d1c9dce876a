/*
 * Checks what the settings file does to the program from outside and from inside. The outer tests
 * start machine_echo as its own process with XDG_CONFIG_HOME set to a temporary folder, and
 * compare exit status and output. The inner tests call the reader, the writer, the key maps and
 * the parser directly. Those share this process's environment, HostSettings and PlayerKeyMaps, so
 * the folder is switched by objects that switch it back. ReadSettingsFile goes before
 * ReadHostSettings each time, since the second turns what the first found into HostSettings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hosts/common/host_settings.h"
#include "hosts/common/key_map.h"
#include "hosts/common/key_names.h"
#include "hosts/common/settings_file.h"
#include "hosts/common/settings_table.h"
#include "hosts/common/settings_text.h"
#include "tests/support/test_support.h"

namespace {

// XDG_CONFIG_HOME names `folder` while this lives, and what it named before again after, however
// the test ends.
struct ConfigHomeIn {
  // Empty stands both for a variable that was unset and for one set to nothing; the destructor
  // unsets it in either case.
  std::string before;
  explicit ConfigHomeIn(const std::string& folder) {
    const char* was = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    before = was != nullptr ? was : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ConfigHomeIn() {
    if (before.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  }
};

// A settings folder of the test's own, in force while it lives.
struct SettingsHome {
  // The order of these members matters. `home` and `file` are built from folder.path, so `folder`
  // comes first; on the way out the variable is put back before `folder` is destroyed.
  TempFolder folder;
  ConfigHomeIn home{folder.path};
  std::string file;
  SettingsHome() : file(folder.path + "/zanbrel/zanbrel.conf") {
    // Makes only the folder. Until Write is called there is no settings file, which some tests use
    // as their starting point.
    std::filesystem::create_directories(folder.path + "/zanbrel");
  }
  void Write(const std::string& text) const { WriteFileBytes(file, text); }
  std::string Read() const { return ReadFileBytes(file); }
};

// The program's one line and status with the file in force.
ProgramRun RunWithSettings(const SettingsHome& home, const std::map<std::string, std::string>& environment = {}) {
  TempFolder game;
  std::map<std::string, std::string> all = environment;
  // Set after the copy, so the test's own folder wins even if `environment` carries an entry of
  // that name.
  all["XDG_CONFIG_HOME"] = home.folder.path;
  return RunHeadless("machine_echo", game.path, "press Escape\n", {}, all);
}

}  // namespace

TEST(SettingsFile, ABadLineIsOneLineNamingTheFileTheLineAndTheValue) {
  struct Case {
    const char* text;
    // An empty string means the file is accepted and the program ends with status 0.
    const char* line;  // after "FILE: "
  };
  const Case cases[] = {
      {"[window]\nscale = 17\n", "line 2: bad value \"17\" for scale (0 to 16)"},
      {"; mine\n[window]\n\nfullscreen = yes\n", "line 4: bad value \"yes\" for fullscreen (0 or 1)"},
      {"[sound]\nvolume = 101\n", "line 2: bad value \"101\" for volume (0 to 100)"},
      {"[game]\nspeed = 60\n", "line 2: bad value \"60\" for speed (100, 80, 67 or 50)"},
      {"[window]\naspect = 16:9\n", "line 2: bad value \"16:9\" for aspect (4:3 or 1:1)"},
      {"[window]\npause = \"never\"\n", "line 2: bad value \"\\\"never\\\"\" for pause (focus or never)"},
      {"[window]\nsize = 3\n", "line 2: unknown setting \"size\" in [window]"},
      {"[sound]\nscale = 3\n", "line 2: unknown setting \"scale\" in [sound]"},
      {"scale = 3\n", "line 1: unknown section []"},
      {"[display]\nscale = 3\n", "line 2: unknown section [display]"},
      {"[window]\nscale 3\n", "line 2: not a setting: \"scale 3\""},
      {"[window\nscale = 3\n", "line 1: not a setting: \"[window\""},
      {"[window]\nscale = 1\x01\xff\n", "line 2: bad value \"1\\x01\\xff\" for scale (0 to 16)"},
      {"[window]\naspect = 0123456789012345678901234567890123456789012345678901234567890123456789\n",
       "line 2: bad value \"012345678901234567890123456789012345678901234567890123456789...\" for aspect (4:3 or 1:1)"},
      {"[keys]\nW = Upward\n", "line 2: \"W = Upward\": no PC key"},
      {"[keys]\nWW = Up\n", "line 2: \"WW = Up\": no key"},
      {"[keys]\nF11 = Up\n", "line 2: \"F11 = Up\": the window's own key"},
      {"[keys]\n- = Up\n", "line 2: \"- = Up\": the window's own key"},
      {"[keys]\n+ = Up\n", "line 2: \"+ = Up\": the window's own key"},
      {"[gamepad]\nZ = Enter\n", "line 2: \"Z = Enter\": no gamepad button"},
      {"[keys]\nEscape = Q\n", "line 2: \"Escape = Q\": no key of the keyboard is left to send Escape"},
      {"[keys]\nEnter = Space\nX = Enter\nKeypadEnter = none\nX = Y\n",
       "line 5: \"X = Y\": no key of the keyboard is left to send Enter"},
      {"[gamepad]\nA = none\nStart = S\n", "line 3: \"Start = S\": no gamepad button is left to send Enter"},
      {"[gamepad]\nB = none\nX = Escape\nBack = none\n", ""},
      {"[gamepad]\nB = none\nBack = none\n", "line 3: \"Back = none\": no gamepad button is left to send Escape"},
      // Every key the game needs keeps one: the sound switch, the directions, the name field's keys.
      {"[keys]\nS = Down\n", "line 2: \"S = Down\": no key of the keyboard is left to send S"},
      {"[keys]\nS = Down\nDown = S\n", ""},
      {"[keys]\nW = Up\nA = Left\nS = Down\nD = Right\n", "line 4: \"S = Down\": no key of the keyboard is left to send S"},
      {"[keys]\nW = Up\nA = Left\nS = Down\nD = Right\nUp = W\nLeft = A\nDown = S\nRight = D\n", ""},
      {"[keys]\nRight = none\n", "line 2: \"Right = none\": no key of the keyboard is left to send Right"},
      {"[keys]\nBackspace = Delete\n", "line 2: \"Backspace = Delete\": no key of the keyboard is left to send Backspace"},
      {"[keys]\nSpace = none\nTab = Space\n7 = none\n", "line 4: \"7 = none\": no key of the keyboard is left to send 7"},
      {"[keys]\nQ = Escape\nF3 = Q\nF3 = none\n", "line 4: \"F3 = none\": no key of the keyboard is left to send Q"},
      {"[gamepad]\nDpadUp = none\nStickUp = Enter\n", "line 3: \"StickUp = Enter\": no gamepad button is left to send Up"},
      {"[gamepad]\nDpadLeft = none\nStickLeft = none\nX = Left\n", ""},
  };
  for (const Case& c : cases) {
    SettingsHome home;
    home.Write(c.text);
    const ProgramRun run = RunWithSettings(home);
    if (*c.line == 0) {
      EXPECT_EQ(run.exitCode, 0) << c.text << run.output;
      continue;
    }
    EXPECT_EQ(run.exitCode, 125) << c.text;
    // Compares the whole output, so a second complaint or any other printed text fails the case
    // too.
    EXPECT_EQ(run.output, home.file + ": " + c.line + "\n") << c.text;
  }
}

TEST(SettingsFile, LinesTooLongOrWithNulAndFilesThatAreNoneAreRefused) {
  SettingsHome home;
  // The second line is 202 characters with its "; ", over the limit of 190. A comment is held to
  // the limit like any other line.
  home.Write("[window]\n; " + std::string(200, 'x') + "\n");
  ProgramRun run = RunWithSettings(home);
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_NE(run.output.find(home.file + ": line 2: \"; xxxx"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("is longer than 190 characters"), std::string::npos) << run.output;
  // The length is given because a plain C string would end at the NUL, leaving a valid scale = 1.
  // It is 9 bytes for the section line, 9 for "scale = 1", 1 for the NUL and 3 for the rest: 22.
  home.Write(std::string("[window]\nscale = 1\0 2\n", 22));
  run = RunWithSettings(home);
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_EQ(run.output, home.file + ": line 2: a NUL byte in \"scale = 1\\x00 2\"\n");
  // mkfifo fails on a path that exists, so the regular file has to go first.
  std::filesystem::remove(home.file);
  // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would hang the
  // program instead of giving a message.
  ASSERT_EQ(mkfifo(home.file.c_str(), 0600), 0);
  run = RunWithSettings(home);  // never waited on
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_EQ(run.output, home.file + ": cannot read: not a regular file\n");
  std::filesystem::remove(home.file);
  std::filesystem::create_directory(home.file);
  run = RunWithSettings(home);
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_EQ(run.output, home.file + ": cannot read: Is a directory\n");
}

TEST(SettingsFile, TheVariablesOverrideTheFileAndSettingsSaysWhatIsInForce) {
  SettingsHome home;
  home.Write("# mine\n[Window]\nScale = 3 ; big\nscale = 2\naspect = 1:1\n[keys]\nw = Up\nW = Down\nF1 = W\n[gamepad]\nY = none\n");
  TempFolder game;
  const ProgramRun run = RunHeadless("machine_echo", game.path, "", {"--settings"},
                                     {{"XDG_CONFIG_HOME", home.folder.path}, {"PC_ASPECT", "4:3"}});
  EXPECT_EQ(run.exitCode, 0);
  // Compared exactly only up to [gamepad], as that section also lists the default buttons; two of
  // its rows are looked for singly below.
  EXPECT_EQ(run.output.substr(0, run.output.find("[gamepad]")),
            "; settings file: " + home.file + "\n"
            "[window]\n"
            "fullscreen = 0          ; default\n"
            "scale = 2               ; line 4\n"
            "aspect = 4:3            ; PC_ASPECT\n"
            "pause = focus           ; default\n"
            "filter = sharp          ; default\n"
            "vsync = 1               ; default\n"
            "[sound]\n"
            "volume = 100            ; default\n"
            "[game]\n"
            "speed = 100             ; default\n"
            "[keys]\n"
            "W = Down                ; line 8\n"
            "F1 = W                  ; line 9\n");
  EXPECT_NE(run.output.find("Y = none                ; line 11\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("A = Enter               ; default\n"), std::string::npos) << run.output;
  // A bad value the variable overrides is never read; a bad variable is refused as one.
  home.Write("[window]\nscale = 99\n");
  EXPECT_EQ(RunWithSettings(home, {{"PC_SCALE", "2"}}).exitCode, 0);
  // The variable is at fault here, so the message names PC_SCALE without file or line, and the
  // file's own bad 99 goes unmentioned.
  const ProgramRun bad = RunWithSettings(home, {{"PC_SCALE", "x"}});
  EXPECT_EQ(bad.output, "PC_SCALE: bad value \"x\" (0 to 16)\n");
}

TEST(SettingsFile, EveryDefaultIsTheHostsOwn) {
  SettingsHome home;
  // No file exists yet, so this first pass yields the values the host has by itself.
  ReadSettingsFile();
  ReadHostSettings();
  // A copy, since the next ReadHostSettings overwrites HostSettings.
  const HostSetup unset = HostSettings;
  std::string text;
  // Rows without a section have no place in the file and are skipped. The header is repeated for
  // each row, which the reader accepts.
  for (const SettingRow& row : SettingRows)
    if (row.section) text += "[" + std::string(row.section) + "]\n" + row.name + " = " + row.defaultValue + "\n";
  home.Write(text);
  ReadSettingsFile();
  // Without this the comparisons below could pass for nothing: a file that was not found would
  // leave the same built-in values on both sides.
  ASSERT_TRUE(SettingsFileFound());
  ReadHostSettings();
  EXPECT_EQ(HostSettings.fullscreen, unset.fullscreen);
  EXPECT_EQ(HostSettings.scale, unset.scale);
  EXPECT_EQ(HostSettings.squarePixels, unset.squarePixels);
  EXPECT_EQ(HostSettings.pauseOnFocusLoss, unset.pauseOnFocusLoss);
  EXPECT_EQ(HostSettings.volume, unset.volume);
  // Values unlike the defaults show that the file really reaches HostSettings. Volume 0 also shows
  // that zero counts as a value and does not fall back to 100.
  home.Write("[window]\nscale = 4\nfullscreen = 1\n[sound]\nvolume = 0\n");
  ReadSettingsFile();
  ReadHostSettings();
  EXPECT_EQ(HostSettings.scale, 4);
  EXPECT_TRUE(HostSettings.fullscreen);
  EXPECT_EQ(HostSettings.volume, 0);
}

TEST(SettingsFile, WritingBackKeepsTheFileAndChangesOnlyItsValues) {
  struct Case {
    const char* before;
    const char* after;
  };
  // A value is replaced where it stands, keeping spacing, separator, comment and line ends. Of a
  // repeated setting the last line changes, as that is the one in force. A missing setting goes
  // after the last one of its section, ahead of a trailing comment, or right under a header with
  // none; a missing section is added at the end after a blank line.
  const Case cases[] = {
      {"", "[window]\nfullscreen = 1\nscale = 3\n"},
      {"# mine\n[window]\nscale=2   ; twice\n\n  Fullscreen :  0\n[keys]\nW = Up\n",
       "# mine\n[window]\nscale=3   ; twice\n\n  Fullscreen :  1\n[keys]\nW = Up\n"},
      {"[sound]\r\nvolume = 20\r\n[window]\r\naspect = 1:1\r\n; end\r\n",
       "[sound]\r\nvolume = 20\r\n[window]\r\naspect = 1:1\r\nfullscreen = 1\r\nscale = 3\r\n; end\r\n"},
      {"[keys]\nW = Up", "[keys]\nW = Up\n\n[window]\nfullscreen = 1\nscale = 3\n"},
      {"[window]\n[sound]\nvolume = 5\n", "[window]\nfullscreen = 1\nscale = 3\n[sound]\nvolume = 5\n"},
      {"[window]\nscale = 1\nscale = 2\n", "[window]\nscale = 1\nscale = 3\nfullscreen = 1\n"},
  };
  for (const Case& c : cases) {
    SettingsHome home;
    // The empty case writes no file at all, so the writer has to create it.
    if (*c.before) home.Write(c.before);
    std::string error;
    ASSERT_TRUE(WriteFileSettings({{"PC_FULLSCREEN", "1"}, {"PC_SCALE", "3"}}, error)) << error;
    EXPECT_EQ(home.Read(), c.after) << c.before;
  }
}

TEST(SettingsFile, WritingBackMakesTheFolderAndNeverWritesThroughWhatIsPlanted) {
  TempFolder folder;
  const std::string config = folder.path + "/config";
  // Used instead of SettingsHome, which would already have made the folder that the writer is to
  // make here.
  const ConfigHomeIn home(config);
  std::string error;
  ASSERT_TRUE(WriteFileSettings({{"PC_FULLSCREEN", "1"}}, error)) << error;
  EXPECT_EQ(ReadFileBytes(config + "/zanbrel/zanbrel.conf"), "[window]\nfullscreen = 1\n");
  struct stat info{};
  ASSERT_EQ(stat((config + "/zanbrel").c_str(), &info), 0);
  // The mask drops the file type bits. The new folder must be open to its owner alone; the usual
  // 0755 would fail.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A file that is bad now is left as it is; so is a FIFO; a link is replaced, never followed.
  const std::string file = config + "/zanbrel/zanbrel.conf";
  WriteFileBytes(file, "[window]\nscale\n");
  EXPECT_FALSE(WriteFileSettings({{"PC_FULLSCREEN", "0"}}, error));
  // The writer's error carries no path, unlike the line the program prints at its start.
  EXPECT_EQ(error, "line 2: not a setting: \"scale\"");
  EXPECT_EQ(ReadFileBytes(file), "[window]\nscale\n");
  std::filesystem::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileSettings({{"PC_FULLSCREEN", "0"}}, error));
  EXPECT_EQ(error, "not a regular file");
  std::filesystem::remove(file);
  // The target is a valid settings file, so a writer that followed the link would succeed and show
  // itself by changing scale = 2 here.
  WriteFileBytes(folder.path + "/outside", "[window]\nscale = 2\n");
  std::filesystem::create_symlink(folder.path + "/outside", file);
  ASSERT_TRUE(WriteFileSettings({{"PC_SCALE", "5"}}, error)) << error;
  EXPECT_EQ(ReadFileBytes(folder.path + "/outside"), "[window]\nscale = 2\n");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadFileBytes(file), "[window]\nscale = 5\n");
}

TEST(KeyMaps, AHostKeySendsItsMappedKeyAndTheLastLineWins) {
  KeyMaps maps;
  std::string error;
  // The flag picks the map, false for the keyboard and true for the gamepad; the number is the
  // line the entry is said to come from.
  ASSERT_TRUE(AddKeyMapLine(maps, false, "w", "Up", 1, error));
  ASSERT_TRUE(AddKeyMapLine(maps, false, "Up", "Down", 2, error));
  ASSERT_TRUE(AddKeyMapLine(maps, false, "Q", "Escape", 3, error));
  ASSERT_TRUE(AddKeyMapLine(maps, false, "Q", "none", 4, error));
  ASSERT_TRUE(AddKeyMapLine(maps, true, "dpadup", "W", 5, error));
  int line = 0;
  EXPECT_FALSE(CheckKeyMaps(maps, line, error)) << "W and Q type nothing now";
  ASSERT_TRUE(AddKeyMapLine(maps, false, "Down", "W", 6, error));
  ASSERT_TRUE(AddKeyMapLine(maps, false, "F1", "Q", 7, error));
  EXPECT_TRUE(CheckKeyMaps(maps, line, error)) << error;
  // MappedKey and GamepadButtonKey look in this global, not in a map passed to them.
  PlayerKeyMaps = maps;
  // A mapping is applied once and not chained: W gives Up, although the Up key itself is mapped to
  // Down.
  EXPECT_EQ(MappedKey(KeyByName("W")), KeyByName("Up"));
  EXPECT_EQ(MappedKey(KeyByName("Up")), KeyByName("Down"));
  // 0 means no key is sent, for a key mapped to none as for a button without a default, such as
  // Guide below.
  EXPECT_EQ(MappedKey(KeyByName("Q")), 0);
  EXPECT_EQ(MappedKey(KeyByName("Enter")), KeyByName("Enter")) << "an unmapped key sends itself";
  EXPECT_EQ(GamepadButtonKey(GamepadDpadUp), KeyByName("W"));
  EXPECT_EQ(GamepadButtonKey(GamepadStart), KeyByName("Enter"));
  EXPECT_EQ(GamepadButtonKey(GamepadY), KeyByName("S"));
  EXPECT_EQ(GamepadButtonKey(GamepadStickLeft), KeyByName("Left"));
  EXPECT_EQ(GamepadButtonKey(GamepadGuide), 0);
  // Put back to the defaults so that later tests in this process do not inherit these maps.
  PlayerKeyMaps = KeyMaps{};
}

TEST(SettingsText, TheGrammarTakesWhatTheFileAlwaysTookAndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* section;  // of the first name = value line, "" for a refused text
    const char* name;
    const char* value;
    int refusedLine;  // 0 when taken
  };
  // The parser judges form only: an empty name, or case and blanks inside a section's brackets,
  // pass through as written. Comments are cut before a line is judged, so "volume ; = 5" loses its
  // separator and "[sound ; x]" its bracket, and both are refused. The first separator splits the
  // line, which leaves "Up:x" whole in W=Up:x. One byte order mark is skipped, a second is not.
  const Case cases[] = {
      {"\xEF\xBB\xBF[sound]\nvolume = 5\n", "sound", "volume", "5", 0},  // a byte order mark
      {"[sound]\nvolume: 5\n", "sound", "volume", "5", 0},
      {"[sound]\n   volume   =   5   ; five\n", "sound", "volume", "5", 0},  // indented: a line of its own
      {"[sound]\nvolume = 5;x\n", "sound", "volume", "5;x", 0},  // a comment only after a blank
      {"[sound]\nvolume =;5\n", "sound", "volume", ";5", 0},
      {"[sound]\nvolume = ;5\n", "sound", "volume", "", 0},
      {"[SOUND] after\r\nVOLUME = 5\r\n", "SOUND", "VOLUME", "5", 0},
      {"# c\n; c\n\n[sound]\n\tvolume\t=\t7\n", "sound", "volume", "7", 0},
      {"[ sound ]\nvolume = 5", " sound ", "volume", "5", 0},
      {"[keys]\n  ;y\nW=Up:x\n", "keys", "W", "Up:x", 0},
      {"[sound]\n= 5\n", "sound", "", "5", 0},
      {"[sound ; x]\nvolume = 5\n", "", "", "", 1},
      {"[sound]\nvolume ; = 5\n", "", "", "", 2},
      {"[sound]\nvolume\n", "", "", "", 2},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[sound]\n", "", "", "", 1},
  };
  for (const Case& c : cases) {
    std::vector<SettingsLine> parsed;
    SettingsRefusal refusal;
    const bool taken = ParseSettingsText(c.text, parsed, refusal);
    EXPECT_EQ(taken, c.refusedLine == 0) << c.text;
    if (!taken) {
      EXPECT_EQ(refusal.line, c.refusedLine) << c.text;
      // rfind from position 0 tests for a prefix, as the quoted text after it differs from case to
      // case.
      EXPECT_EQ(refusal.reason.rfind("not a setting: \"", 0), 0u) << refusal.reason;
      continue;
    }
    // Stops the test here if nothing was parsed, since parsed[0] of an empty vector is undefined.
    ASSERT_FALSE(parsed.empty()) << c.text;
    EXPECT_EQ(parsed[0].section, c.section) << c.text;
    EXPECT_EQ(parsed[0].name, c.name) << c.text;
    EXPECT_EQ(parsed[0].value, c.value) << c.text;
  }
  // What the reader makes of the lines: the file's values by their variables, and the maps.
  SettingsContents contents;
  SettingsRefusal refusal;
  ASSERT_TRUE(ReadSettingsText("[Sound]\nVolume = 40\nvolume = 30 ; later\n[keys]\nF1 = Up\n", contents, refusal)) << refusal.reason;
  // Both volume lines are kept, not just the winning one, so that CheckSettingsValues can refuse a
  // bad value that a later line replaces.
  ASSERT_EQ(contents.values.size(), 2u);
  EXPECT_STREQ(contents.values[1].variable, "PC_VOLUME");
  EXPECT_EQ(contents.values[1].value, "30");
  EXPECT_EQ(contents.values[1].line, 3);
  ASSERT_EQ(contents.maps.keys.size(), 1u);
  EXPECT_EQ(contents.maps.keys[0].to, KeyByName("Up"));
  EXPECT_TRUE(CheckSettingsValues(contents, refusal));
  ASSERT_TRUE(ReadSettingsText("[window]\nscale = 4\nscale = big\n", contents, refusal));
  EXPECT_FALSE(CheckSettingsValues(contents, refusal));
  EXPECT_EQ(refusal.line, 3);
  EXPECT_EQ(refusal.reason, "bad value \"big\" for scale (0 to 16)");
}
