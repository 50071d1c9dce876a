// The outputs of a run (the WAV file, the recording, the film, the captures, standard output) on a disk
// that is full, under a file-size limit (`ulimit -f`, whose signal the programs do not die of)
// or in a place that cannot take them: the run ends with one line naming the output and exit
// status 74, and leaves no part of the file behind. The files the programs replace themselves
// (the table, Go.Bat) fail to be written in the same way on every kind of full disk: one
// run-time error, the old file as it was. A closed standard output never lets a file take its
// place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "tests/game/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct LostOutput {
  const char* what;
  std::map<std::string, std::string> setup;
  std::string script;
  uint64_t diskRoom;  // bytes a file may have; 0: as much as it needs
  std::string line;   // the one line of the run
  const char* lost;   // the file that must not be there
};

void PrintTo(const LostOutput& output, std::ostream* out) { *out << output.what; }

const LostOutput LostOutputs[] = {
    {"WAV file on a full disk", {{"PC_AUDIO", "run.wav"}}, "idle\nwait 1s\npress Escape\n", 16384,
     "PC_AUDIO: cannot write run.wav: File too large\n", "run.wav"},
    {"recording on a full disk", {{"PC_RECORD", "keys"}}, "idle\ntype " + std::string(200, 'a') + "\npress Escape\n",
     1024, "PC_RECORD: cannot write keys: File too large\n", "keys"},
    {"film on a full disk", {{"PC_FILM", "run.film"}}, "idle\nwait 1s\npress Escape\n", 2048,
     "PC_FILM: cannot write run.film: File too large\n", "run.film"},
    {"frame of the film on a full disk", {{"PC_FILMSNAP", "40"}}, "idle\npress Escape\n", 4096,
     "PC_CAPTURE: cannot write ./frame-000040.png: File too large\n", "frame-000040.png"},
    {"capture on a full disk", {}, "idle\nsnap title\npress Escape\n", 4096,
     "PC_CAPTURE: cannot write ./title.png: File too large\n", "title.png"},
    {"capture on a disk full at once", {}, "idle\nsnap title\npress Escape\n", 1024,
     "PC_CAPTURE: cannot write ./title.png: File too large\n", "title.png"},
    {"capture onto a folder", {}, "idle\nsnap sub\npress Escape\n", 0,
     "PC_CAPTURE: cannot write ./sub.png: Is a directory\n", nullptr},
    {"text capture beside a folder", {}, "idle\ntext sub\npress Escape\n", 0,
     "PC_CAPTURE: cannot write ./sub.attr: Is a directory\n", "sub.txt"},
};

class HardeningOutputsTest : public ::testing::TestWithParam<LostOutput> {};

TEST_P(HardeningOutputsTest, ALostOutputEndsTheRunWithOneLine) {
  const LostOutput& output = GetParam();
  const TempFolder temp;
  CopyGameFolder(temp.path);
  fs::create_directory(temp.path + "/sub.png");
  fs::create_directory(temp.path + "/sub.attr");
  std::map<std::string, std::string> setup = output.setup;
  setup["PC_CLOCK"] = "12:00:00.00";
  ProcessLimits limits;
  limits.fileSize = output.diskRoom;
  limits.fileSizeSignalIgnored = false;  // as `ulimit -f` leaves it
  StartedProgram game = StartHeadless("Zanbrel", temp.path, output.script, {}, setup, limits);
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 74);
  // The line comes last: after the game's own lines when the output is written at the end.
  ASSERT_GE(run.output.size(), output.line.size()) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - output.line.size()), output.line);
  EXPECT_EQ(run.output.find("cannot write"), run.output.rfind("cannot write"));
  EXPECT_EQ(run.output.find("error"), std::string::npos) << "no message of a library's own: " << run.output;
  if (output.lost) {
    EXPECT_FALSE(fs::exists(temp.path + "/" + output.lost));
  }
  EXPECT_EQ(WorkFilesIn(temp.path), std::set<std::string>{}) << "no work file left";
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, HardeningOutputsTest, ::testing::ValuesIn(LostOutputs),
                         [](const ::testing::TestParamInfo<LostOutput>& info) { return TestNameOf(info.param.what); });

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A disk out of room for the file the program replaces: a file system of its own (tmpfs, in a
// mount namespace of the run's own, so nothing stays mounted) with no file entry left, or no
// byte, or a file-size limit.
struct FullDisk {
  const char* what;
  const char* mount;  // the tmpfs's options; nullptr: no file system of its own
  bool filled;        // the file system's bytes filled up before the run
  uint64_t fileSize;  // the file-size limit; 0: none
};

void PrintTo(const FullDisk& disk, std::ostream* out) { *out << disk.what; }

// The folder's files on the file system of the disk, the program run there, and what it left
// copied back into the folder (`after/`).
const char* const OnOwnDisk =
    "set -e; root=$1; disk=\"$root/disk\"; mkdir \"$disk\" \"$root/after\"; mount -t tmpfs -o \"$2\" tmpfs \"$disk\"; "
    "cp -p ./* \"$disk\"; if [ \"$3\" = filled ]; then cat /dev/zero >\"$disk/zero\" 2>/dev/null || true; fi; "
    "cd \"$disk\"; shift 3; set +e; \"$@\"; status=$?; rm -f zero; cp -p ./* \"$root/after\"; exit $status";

const FullDisk FullDisks[] = {
    {"a disk out of file entries", "size=1m,nr_inodes=7", false, 0},
    {"a disk out of bytes", "size=256k,nr_inodes=100", true, 0},
    {"a file-size limit", nullptr, false, 100},
};

class HardeningFullDiskTest : public ::testing::TestWithParam<FullDisk> {};

TEST_P(HardeningFullDiskTest, TheReplacedFilesAreARunTimeErrorAndStayAsTheyWere) {
  const FullDisk& disk = GetParam();
  // Go.Bat is shorter than the line that a limit below its size would cut: the limit is tried
  // on the table alone.
  for (const char* program : {"Zanbrel", "speedset"}) {
    if (disk.fileSize && std::string(program) == "speedset") continue;
    SCOPED_TRACE(program);
    const TempFolder temp = MakeGameFolderWithoutLevels();
    const std::string game = temp.path + "/game";
    fs::create_directory(game);
    for (const auto& entry : fs::directory_iterator(temp.path))
      if (entry.is_regular_file()) fs::rename(entry.path(), game / entry.path().filename());
    WriteLevel(game, 1, 1);
    const std::string batch = "@Echo Off\r\nZanbrel.Exe 1.00\r\n";
    WriteFileBytes(game + "/Go.Bat", batch);
    const std::string table = ReadFileBytes(game + "/Zanbrel.Hig");
    const std::set<std::string> names = NamesIn(game);
    ProcessLimits limits;
    limits.fileSize = disk.fileSize;
    limits.fileSizeSignalIgnored = false;
    if (disk.mount)
      limits.runner = {"unshare", "-Urm", "sh", "-c", OnOwnDisk, "sh", temp.path, disk.mount, disk.filled ? "filled" : "-"};
    const bool playing = std::string(program) == "Zanbrel";
    const std::string script = playing ? "idle\npress Enter\nidle\npress Space\nidle\npress Space\nidle\ntype ANN\npress Enter\n"
                                      "idle\npress Space\nidle\npress Escape\n"
                                    : "idle\npress Enter\n";
    StartedProgram started = StartHeadless(program, game, script, {}, {{"PC_CLOCK", "14:03:22.51"}}, limits);
    const ProgramRun run = FinishHeadless(started);
    const std::string file = playing ? "Zanbrel.Hig" : "Go.Bat";
    EXPECT_EQ(run.exitCode, 101) << run.output;
    EXPECT_NE(run.output.find("Runtime error 101: disk write error, file " + file + "\n"), std::string::npos) << run.output;
    const std::string after = disk.mount ? temp.path + "/after" : game;
    EXPECT_EQ(NamesIn(after), names);
    EXPECT_EQ(ReadFileBytes(after + "/Zanbrel.Hig"), table);
    EXPECT_EQ(ReadFileBytes(after + "/Go.Bat"), batch);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFullDisk, HardeningFullDiskTest, ::testing::ValuesIn(FullDisks),
                         [](const ::testing::TestParamInfo<FullDisk>& info) { return TestNameOf(info.param.what); });

// Standard output that cannot take the program's lines (a full disk, a pipe that nobody reads):
// the run says so in one line on standard error and ends with status 74, as for any lost
// output.
TEST(HardeningOutputsTest, StandardOutputThatCannotBeWrittenIsALostOutput) {
  struct Case {
    const char* what;
    ProcessLimits limits;
    std::string reason;
  };
  ProcessLimits full, unread;
  full.outputTo = "/dev/full";
  unread.outputUnread = true;
  for (const Case& output : {Case{"a full disk", full, "No space left on device"}, Case{"a pipe nobody reads", unread, "Broken pipe"}}) {
    SCOPED_TRACE(output.what);
    const TempFolder temp;
    CopyGameFolder(temp.path);
    StartedProgram game = StartHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {}, {{"PC_CLOCK", "12:00:00.00"}}, output.limits);
    const ProgramRun run = FinishHeadless(game);
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.output, "Zanbrel: cannot write standard output: " + output.reason + "\n");
  }
}

// The outputs the user names, and what lies where they go. A device, a FIFO or a link to one
// is written to as a stream (nothing renamed over it); no link and nothing that is not a
// regular file is ever replaced, and a link to a file is never written through.
struct NamedOutput {
  const char* what;
  const char* setting;  // PC_AUDIO, PC_RECORD, PC_FILM, or none for a capture
  std::string script;
  const char* name;     // the file's name in the folder
  std::string begins;   // how the file's contents begin
};

const NamedOutput NamedOutputs[] = {
    {"WAV file", "PC_AUDIO", "idle\npress Escape\n", "run.wav", std::string("RIFF\xff\xff\xff\xffWAVE", 12)},
    {"recording", "PC_RECORD", "idle\npress Escape\n", "keys", "clock 12:00:00.00\n"},
    {"film", "PC_FILM", "idle\npress Escape\n", "run.film", "# film: <frame> <seconds> <digest>"},
    {"capture", nullptr, "idle\nsnap shot\npress Escape\n", "shot.png", "\x89PNG\r\n\x1a\n"},
};

void PrintTo(const NamedOutput& output, std::ostream* out) { *out << output.what; }

enum class Place { LinkToDevNull, Fifo, LinkToFifo, UnreadFifo, LinkToFile, DanglingLink };

struct OutputPlace {
  const char* what;
  Place place;
};

const OutputPlace OutputPlaces[] = {
    {"a link to /dev/null", Place::LinkToDevNull}, {"a FIFO", Place::Fifo},
    {"a link to a FIFO", Place::LinkToFifo},       {"a FIFO that nobody reads", Place::UnreadFifo},
    {"a link to a file", Place::LinkToFile},       {"a dangling link", Place::DanglingLink},
};

// Reads a FIFO from before the program opens it to its end; empty when `ended` is set before
// anything came.
struct FifoReader {
  std::string fifo, got;
  std::atomic<bool> ended{false};
  std::thread thread;
  explicit FifoReader(std::string path) : fifo(std::move(path)) {
    const int descriptor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread = std::thread([this, descriptor] {
      char buffer[65536];
      for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) got.append(buffer, static_cast<size_t>(count));
        else if (ended || (count == 0 && !got.empty())) break;
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      close(descriptor);
    });
  }
  std::string Finish() {
    ended = true;
    thread.join();
    return got;
  }
};

void PrintTo(const OutputPlace& place, std::ostream* out) { *out << place.what; }

class HardeningNamedOutputTest : public ::testing::TestWithParam<std::tuple<NamedOutput, OutputPlace>> {};

TEST_P(HardeningNamedOutputTest, IsAStreamOrRefusedNeverReplaced) {
  const auto& [output, place] = GetParam();
  const TempFolder temp;
  const std::string folder = temp.path + "/game", fifo = temp.path + "/fifo", file = temp.path + "/file";
  fs::create_directory(folder);
  CopyGameFolder(folder);
  const std::string path = folder + "/" + output.name;
  WriteFileBytes(file, "outside");
  std::unique_ptr<FifoReader> reader;
  switch (place.place) {
    case Place::LinkToDevNull: fs::create_symlink("/dev/null", path); break;
    case Place::Fifo:
    case Place::UnreadFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Place::LinkToFifo:
      ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
      fs::create_symlink(fifo, path);
      break;
    case Place::LinkToFile: fs::create_symlink(file, path); break;
    case Place::DanglingLink: fs::create_symlink(temp.path + "/none", path); break;
  }
  if (place.place == Place::Fifo) reader = std::make_unique<FifoReader>(path);
  if (place.place == Place::LinkToFifo) reader = std::make_unique<FifoReader>(fifo);
  struct stat before{};
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const std::set<std::string> names = NamesIn(folder);

  std::map<std::string, std::string> setup = {{"PC_CLOCK", "12:00:00.00"}};
  if (output.setting) setup[output.setting] = output.name;
  StartedProgram game = StartHeadless("Zanbrel", folder, output.script, {}, setup);
  const ProgramRun run = FinishHeadless(game);
  const std::string streamed = reader ? reader->Finish() : "";

  // Refused at the start when the setting names it, at the capture when the script does.
  const std::string setting = output.setting ? output.setting : "PC_CAPTURE";
  const std::string shown = output.setting ? output.name : "./" + std::string(output.name);
  const bool atStart = output.setting && (output.setting == std::string("PC_AUDIO") || place.place != Place::UnreadFifo);
  const char* reason = place.place == Place::UnreadFifo  ? "a FIFO that nobody reads"
                       : place.place == Place::LinkToFile ? "a link, never written through"
                       : place.place == Place::DanglingLink ? "No such file or directory"
                                                            : nullptr;
  if (reason) {
    EXPECT_EQ(run.exitCode, atStart ? 125 : 74);
    EXPECT_NE(run.output.find(setting + ": cannot write " + shown + ": " + reason + "\n"), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
  if (reader) {
    EXPECT_EQ(streamed.substr(0, output.begins.size()), output.begins);
  }
  struct stat after{};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(ReadFileBytes(file), "outside");
  EXPECT_FALSE(fs::exists(temp.path + "/none"));
  EXPECT_EQ(NamesIn(folder), names);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(EveryOutputAndPlace, HardeningNamedOutputTest,
                         ::testing::Combine(::testing::ValuesIn(NamedOutputs), ::testing::ValuesIn(OutputPlaces)),
                         [](const auto& info) {
                           return TestNameOf(std::string(std::get<0>(info.param).what) + " " + std::get<1>(info.param).what);
                         });

// PC_AUDIO=/dev/stdout: the WAV file goes down standard output and the program's own lines go
// to standard error, out of its way. Into a pipe (here a FIFO read by sox, as
// `PC_AUDIO=/dev/stdout zanbrel | sox -t wav - …`), whose sizes stay unknown, the same sound as
// into a file; into a file that standard output was sent to, the very same bytes, sizes mended.
TEST(HardeningOutputsTest, AWavFileDownStandardOutputIsTheSameSound) {
  const TempFolder temp;
  CopyGameFolder(temp.path);
  const std::string script = "idle\npress Enter\nwait 2s\npress Escape\nidle\npress Escape\nidle\npress Escape\n";
  const std::map<std::string, std::string> toFile = {{"PC_CLOCK", "12:00:00.00"}, {"PC_AUDIO", "run.wav"}};
  StartedProgram game = StartHeadless("Zanbrel", temp.path, script, {}, toFile);
  ProgramRun run = FinishHeadless(game);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string wav = ReadFileBytes(temp.path + "/run.wav");
  ASSERT_GT(wav.size(), 44000u);

  // A link of the test's own, made as /dev/stdout is, so that a fault could never replace the
  // system's.
  std::map<std::string, std::string> toOutput = toFile;
  fs::create_symlink("/proc/self/fd/1", temp.path + "/stdout");
  toOutput["PC_AUDIO"] = temp.path + "/stdout";
  ProcessLimits redirected;
  redirected.outputTo = temp.path + "/redirected.wav";
  game = StartHeadless("Zanbrel", temp.path, script, {}, toOutput, redirected);
  run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Morvanth"), std::string::npos) << run.output;  // the lines on standard error
  EXPECT_EQ(ReadFileBytes(redirected.outputTo), wav);

  ProcessLimits piped;
  piped.outputTo = temp.path + "/pipe";
  ASSERT_EQ(mkfifo(piped.outputTo.c_str(), 0600), 0);
  const std::string soxed = temp.path + "/soxed.wav";
  int soxStatus = -1;
  std::thread sox([&] { soxStatus = std::system(("sox -q -t wav '" + piped.outputTo + "' '" + soxed + "'").c_str()); });
  game = StartHeadless("Zanbrel", temp.path, script, {}, toOutput, piped);
  run = FinishHeadless(game);
  sox.join();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(soxStatus, 0);
  EXPECT_EQ(ReadFileBytes(soxed), wav);
}

// True once `folder` holds a work file; false after 30 s.
bool AwaitWorkFile(const std::string& folder) {
  for (int look = 0; look < 300; ++look) {
    if (!WorkFilesIn(folder).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Work files left by writers that were killed go with the next run that writes in their
// folder; the work file of a writer that still runs stays, whatever runs beside it.
TEST(HardeningOutputsTest, KilledWritersWorkFilesAreSweptALiveOneStays) {
  const TempFolder temp;
  CopyGameFolder(temp.path);
  const std::map<std::string, std::string> slow = {
      {"PC_CLOCK", "12:00:00.00"}, {"PC_REALTIME", "1"}, {"PC_TIMEOUT", "120"}, {"PC_AUDIO", "slow.wav"}};
  const std::string slowScript = "idle\nwait 60s\npress Escape\n";
  StartedProgram killed = StartHeadless("Zanbrel", temp.path, slowScript, {}, slow);
  ASSERT_TRUE(AwaitWorkFile(temp.path));
  kill(killed.pid, SIGKILL);
  FinishHeadless(killed);
  const std::set<std::string> orphans = WorkFilesIn(temp.path);
  ASSERT_EQ(orphans.size(), 1u);
  // Leftovers of every kind the folder may hold, and things of a work file's name that are none.
  for (const char* name : {"Zanbrel-Ab3dE9.$$$", "Go-000000.$$$", "shot-zzzzzz.$$$"}) WriteFileBytes(temp.path + "/" + name, "left");
  fs::create_symlink("Zanbrel.Hig", temp.path + "/Zanbrel-linked.$$$");
  fs::create_directory(temp.path + "/Zanbrel-folder.$$$");
  ASSERT_EQ(mkfifo((temp.path + "/Zanbrel-fifo00.$$$").c_str(), 0644), 0);
  WriteFileBytes(temp.path + "/Zanbrel-too-long.$$$", "not a work file's name");

  // The next run sweeps them as it starts, its own work file made after.
  const std::set<std::string> notWorkFiles = {"Zanbrel-linked.$$$", "Zanbrel-folder.$$$", "Zanbrel-fifo00.$$$",
                                              "Zanbrel-too-long.$$$"};
  StartedProgram live = StartHeadless("Zanbrel", temp.path, slowScript, {}, slow);
  std::set<std::string> liveOnes;
  for (int look = 0; look < 300 && liveOnes.empty(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& name : WorkFilesIn(temp.path))
      if (name.rfind("slow-", 0) == 0 && !orphans.count(name)) liveOnes.insert(name);
  }
  ASSERT_EQ(liveOnes.size(), 1u);
  std::set<std::string> expected = notWorkFiles;
  expected.insert(*liveOnes.begin());
  EXPECT_EQ(WorkFilesIn(temp.path), expected);

  // A run beside the live writer leaves its work file.
  const ProgramRun beside = RunHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {}, {{"PC_CLOCK", "12:00:00.00"}});
  EXPECT_EQ(beside.exitCode, 0) << beside.output;
  EXPECT_EQ(WorkFilesIn(temp.path), expected);
  kill(live.pid, SIGTERM);
  const ProgramRun ended = FinishHeadless(live);
  EXPECT_EQ(ended.exitCode, 143) << ended.output;
  EXPECT_FALSE(fs::exists(temp.path + "/" + *liveOnes.begin()));
  EXPECT_EQ(ReadFileBytes(temp.path + "/Zanbrel.Hig").size(), 190u);  // the link's target
}

TEST(HardeningOutputsTest, AClosedStandardOutputKeepsTheLinesOutOfTheWavFile) {
  const TempFolder temp;
  CopyGameFolder(temp.path);
  ProcessLimits closed;
  closed.outputClosed = true;
  StartedProgram game = StartHeadless("Zanbrel", temp.path, "idle\npress Escape\n", {},
                                      {{"PC_AUDIO", "run.wav"}, {"PC_CLOCK", "12:00:00.00"}}, closed);
  const ProgramRun run = FinishHeadless(game);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string wav = ReadFileBytes(temp.path + "/run.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.find("Morvanth"), std::string::npos);
  const uint32_t dataBytes = static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                             static_cast<uint8_t>(wav[42]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
  EXPECT_EQ(dataBytes + 44u, wav.size());
}

}  // namespace
