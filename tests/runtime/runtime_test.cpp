/*
 * Tests the runtime library against a real folder and the test machine's memory: exit procedures,
 * runtime errors, record files and the text console. Endings of the program run inside
 * EXPECT_EXIT, so they finish a child process and are judged by its exit code and standard error.
 * File tests first move into a temporary folder through InFolder, because the file calls take bare
 * names. ExitProc, IoChecking, HeldEntries and TextAttr are globals, so what a test sets in its
 * own process stays set until something resets it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/memory.h"
#include "machine/seam.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/system.h"
#include "tests/support/test_support.h"

namespace {
ExitProcedure SavedFirst, SavedSecond;
void FirstStep() {
  // Puts the previously installed procedure back into ExitProc, which links this step to the next
  // older one.
  ExitProc = SavedFirst;
  std::fprintf(stderr, "first;");
}
void SecondStep() {
  ExitProc = SavedSecond;
  std::fprintf(stderr, "second;");
}
// Builds the chain by hand: SavedSecond receives FirstStep, so SecondStep, installed last, hands
// over to FirstStep, and that one to whatever was there before.
void InstallTwoSteps() {
  SavedFirst = ExitProc;
  ExitProc = FirstStep;
  SavedSecond = ExitProc;
  ExitProc = SecondStep;
}

// The old directory is recorded before the constructor body leaves it. The destructor body goes
// back before the member temp is destroyed, so the folder is no longer the current one by then.
struct InFolder {
  std::string previous = std::filesystem::current_path();
  TempFolder temp;
  std::string folder = temp.path;
  InFolder() { std::filesystem::current_path(folder); }
  ~InFolder() { std::filesystem::current_path(previous); }
};
}  // namespace

TEST(ExitChain, RunsNewestFirstAtEveryKindOfEnd) {
  // The anchored pattern fails if a step is missing, runs twice or comes in another order, or if
  // anything else reaches standard error.
  EXPECT_EXIT(
      {
        StartTestMachine();
        InstallTwoSteps();
        Halt(3);
      },
      testing::ExitedWithCode(3), "^second;first;$");
  EXPECT_EXIT(
      {
        StartTestMachine();
        InstallTwoSteps();
        RunError(ErrorHeapOverflow);
      },
      testing::ExitedWithCode(203), "^second;first;$");
}

TEST(RunErrors, CodeAndMessageNameTheFile) {
  struct Case {
    const char* what;
    void (*action)();
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", [] { FileRecord f; Assign(f, "NOPE.DAT"); Reset(f, 1); }, 2,
       "Runtime error 2: file not found, file NOPE.DAT"},
      {"short read", [] {
         // Three bytes cannot fill ten records of size 1, and with no count argument that is an
         // error. The message shows the name as assigned, not as it is on disk.
         WriteFileBytes("SHORT.DAT", "abc");
         FileRecord f; Assign(f, "short.dat"); Reset(f, 1);
         uint8_t buffer[10]; BlockRead(f, buffer, 10); }, 100,
       "Runtime error 100: read past the end of the file, file short.dat"},
      {"heap overflow", [] { GetMem(700000); }, 203, "Runtime error 203: heap overflow"},
      {"directory for a file", [] {
         std::filesystem::create_directory("SUB.DIR");
         FileRecord f; Assign(f, "SUB.DIR"); Reset(f, 1); }, 5,
       "Runtime error 5: file access denied, file SUB.DIR"},
  };
  for (const Case& c : cases) {
    InFolder here;
    // The message goes to standard output, here sent to the standard error the death test reads.
    EXPECT_EXIT({ StartTestMachine(); dup2(2, 1); c.action(); }, testing::ExitedWithCode(c.code),
                std::string("^") + c.message + "\n$") << c.what;
  }
}

TEST(Files, NamesMatchWithoutCaseAndReadByRecords) {
  InFolder here;
  StartTestMachine();
  WriteFileBytes("Zanb0001.Rel", std::string("0123456789"));
  FileRecord file;
  Assign(file, "ZANB0001.REL");
  // Records of 2 bytes make the ten bytes 5 records. Seek to record 2 is byte 4, so two records
  // give "4567", and only one record is left for the next read.
  Reset(file, 2);
  EXPECT_EQ(FileSize(file), 5u);
  char buffer[4] = {};
  Seek(file, 2);
  BlockRead(file, buffer, 2);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  uint16_t done = 0;
  BlockRead(file, buffer, 2, &done);
  EXPECT_EQ(done, 1) << "a short read with a count given is no error";
  Close(file);
}

TEST(Files, ErrorsWithCheckingOffGoToIoResult) {
  InFolder here;
  StartTestMachine();
  IoChecking = false;
  FileRecord file;
  Assign(file, "absent.txt");
  Reset(file);
  // Reading the result also clears it, hence 2 and then 0.
  EXPECT_EQ(IoResult(), 2);
  EXPECT_EQ(IoResult(), 0);
  Assign(file, "../escape.txt");
  Rewrite(file);
  EXPECT_EQ(IoResult(), 3) << "names with a path are refused";
  // The flag is global, so it goes back on for the tests that follow in this process.
  IoChecking = true;
}

TEST(Files, ReplaceFileSwapsWholeOrNotAtAll) {
  InFolder here;
  StartTestMachine();
  WriteFileBytes("Go.Bat", "old");
  ReplaceFile("GO.BAT", "new contents", 12);
  EXPECT_EQ(ReadFileBytes("Go.Bat"), "new contents") << "the existing name is kept";
  EXPECT_FALSE(std::filesystem::exists("Go.$$$"));
  // A folder the program cannot write to: the old file stays as it was.
  chmod(".", 0555);
  // Root is not bound by the folder's permission bits, so the refusal can only be seen as another
  // user.
  if (geteuid() != 0) {
    EXPECT_EXIT(ReplaceFile("Go.Bat", "x", 1), testing::ExitedWithCode(5), "");
    EXPECT_EQ(ReadFileBytes("Go.Bat"), "new contents");
  }
  // Without write permission on the folder its entries could not be removed.
  chmod(".", 0755);
}

// Entries a host holds (a replay of a run that wrote them) are read, written, replaced, found
// and erased in memory; the disk keeps what it had, and no work file is left.
TEST(Files, HeldEntriesAreReadAndWrittenInMemoryOnly) {
  InFolder here;
  StartTestMachine();
  WriteFileBytes("Zanbrel.Hig", "on disk");
  // The second entry is held as absent: New.Dat does not exist until Rewrite makes it.
  HeldEntries = {{"Zanbrel.Hig", true, "held"}, {"New.Dat", false, ""}};
  auto heldRead = [](const char* name) {
    FileRecord file;
    Assign(file, name);
    Reset(file, 1);
    char bytes[32] = {};
    // Passing a count lets files shorter than the 32-byte buffer be read without an error.
    uint16_t read = 0;
    BlockRead(file, bytes, sizeof bytes, &read);
    Close(file);
    return std::string(bytes, read);
  };
  EXPECT_EQ(heldRead("ZANBREL.HIG"), "held");
  EXPECT_FALSE(FileExists("New.Dat"));
  ReplaceFile("Zanbrel.Hig", "replaced", 8);
  EXPECT_EQ(heldRead("Zanbrel.Hig"), "replaced");
  FileRecord made;
  Assign(made, "new.dat");
  Rewrite(made, 1);
  BlockWrite(made, "made", 4);
  // Overwrites bytes 1 and 2 of "made" and leaves the last one, giving "m00e".
  Seek(made, 1);
  BlockWrite(made, "00", 2);
  Close(made);
  EXPECT_TRUE(FileExists("New.Dat"));
  EXPECT_EQ(heldRead("New.Dat"), "m00e");
  Erase(made);
  EXPECT_FALSE(FileExists("New.Dat"));
  EXPECT_EQ(HeldEntries[0].bytes, "replaced");
  HeldEntries.clear();
  EXPECT_EQ(ReadFileBytes("Zanbrel.Hig"), "on disk");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) entries += entry.path().filename() != "Zanbrel.Hig";
  EXPECT_EQ(entries, 0u) << "nothing but the disk's own file";
}

TEST(Console, WritesWrapAndScrollInsideTheWindow) {
  StartTestMachine();
  ResetConsole();
  Window(10, 5, 14, 6);  // 5 columns, 2 rows
  TextAttr = 0x1E;
  ClrScr();
  // Row 1 takes "abcde" and row 2 "fgh", which leaves the cursor at column 4 of row 2, counted
  // within the window.
  ConsoleWrite("abcdefgh");  // wraps after five
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 2);
  ConsoleWriteLn();
  ConsoleWrite("xy");  // scrolls the window up one line
  auto cell = [](int column, int row) {
    // A cell is two bytes, character then attribute, and columns and rows count from 1: cell(10,
    // 5) is at offset (4 * 80 + 9) * 2 = 658.
    return static_cast<char>(RealPointer(TextSegment, static_cast<uint16_t>(((row - 1) * 80 + column - 1) * 2))[0]);
  };
  EXPECT_EQ(std::string({cell(10, 5), cell(11, 5), cell(12, 5)}), "fgh");
  EXPECT_EQ(std::string({cell(10, 6), cell(11, 6), cell(12, 6)}), "xy ");
  EXPECT_EQ(cell(9, 5), ' ') << "nothing outside the window";
  EXPECT_EQ(RealPointer(TextSegment, (4 * 80 + 9) * 2)[1], 0x1E);
}

// A text colour above 15 sets the blink bit and keeps its low four bits; a background keeps
// its low three bits, and each leaves the other's bits as they were.
TEST(Console, TextColoursMakeTheAttribute) {
  struct Case {
    uint8_t before;
    bool foreground;
    uint8_t colour, after;
  };
  // For example, colour 20 on 0x17 keeps background 0x10, adds low bits 4 and blink 0x80: 0x94.
  // Colour 2 on 0x9E clears the blink: 0x12. Background 12 on 0x8E is cut to 4: 0xCE.
  const Case cases[] = {
      {0x07, true, 14, 0x0E},  {0x17, true, 20, 0x94},  {0x17, true, 31, 0x9F}, {0x17, true, 128 + 3, 0x93},
      {0x9E, true, 2, 0x12},   {0x07, false, 1, 0x17},  {0x8E, false, 12, 0xCE}, {0x7E, false, 0, 0x0E},
  };
  for (const Case& c : cases) {
    TextAttr = c.before;
    if (c.foreground) TextColor(c.colour);
    else TextBackground(c.colour);
    EXPECT_EQ(TextAttr, c.after) << int(c.before) << " " << c.foreground << " " << int(c.colour);
  }
}
