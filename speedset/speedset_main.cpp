// speedset: times a fixed workload, shows the delay factor that suits this PC and writes the
// batch file that starts the game with it.
#include "common/number_text.h"
#include "runtime/console.h"
#include "runtime/program.h"
#include "speedset/speed_test.h"
#include "speedset/windows/menus.h"
#include "speedset/windows/windows.h"

const char* const ProgramName = "speedset";

namespace {

constexpr ColourWord WindowColour = MakeColour(15, 1);

// Leaves its window open on return; the last CloseWindow in ProgramMain takes it down.
void ShowTitleScreen() {
  TextColor(3);
  TextBackground(0);
  FillScreen("\xB2");
  // 30 + 29 + 19 characters make 78, within the 79 that a screen line keeps.
  TopLine("ZANBREL speed setting program." + std::string(29, ' ') + "(c) 1994 T.Hallerin");
  BottomLine("\xFE Select YES to start the speed test, NO to exit !");
  ExplodeWindow(5, 8, 75, 12, 1, WindowColour, " Information ");
  NormalColours();
  ConsoleWriteLn("\xFE This program will determine the correct speed setting to");
  ConsoleWriteLn("  for Zanbrel !. It does this by generating 5000 Random Numbers ");
  // The window has three inner rows, 9 to 11, so the last line goes out without a line end, which
  // would scroll the first one away.
  ConsoleWrite("  and sorting them using a binary Tree !");
}

void RunSpeedTest() {
  BottomLine("\xFE Please Wait...");
  ExplodeWindow(5, 3, 15, 22, 1, WindowColour, " Data ");
  NormalColours();
  // The numbers scroll through the Data window, 9 columns by 18 rows inside, so console output
  // counts in the measured time.
  RunWorkload();
  CloseWindow();

  ExplodeWindow(15, 16, 65, 20, 1, WindowColour, " Information ");
  NormalColours();
  const Real48 seconds = MeasuredSeconds();
  ConsoleWriteLn("Elapsed Time in 10's of a second: " + TimeText(seconds));
  DelayFactor = DelayFactorFor(seconds);
  ConsoleWriteLn("The Parameter delay for this computer is: " + TimeText(DelayFactor));
  ConsoleWrite("Run GO.BAT to play ZANBREL");
  BottomLine("\xFE Writing GO.BAT to Disk...");
  WriteBatchFile(DelayFactor);
  // Keeps the result readable for seven seconds; the batch file is already written by then.
  Delay(7000);
  CloseWindow();
}

}  // namespace

void ProgramMain() {
  InitWindows();
  HideCursor();
  ShowTitleScreen();
  if (YesNoBox(25, 15, 1, "Start Speed Check ?")) RunSpeedTest();
  // Closes the title window; RunSpeedTest has closed both of its own.
  CloseWindow();
  ShowCursor();
  TextColor(15);
  TextBackground(0);
  ClrScr();
}
