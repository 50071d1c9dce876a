// The programs' entry in a page: takes the PC's setup from the page, sets up the game's folder,
// powers the PC on with the web host and runs the program. The PC keeps pace with the page's
// clock and gives the browser its turn at every frame (the program's waits are Asyncify
// sleeps), so the page stays responsive.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/web/web_host.h"
#include "machine/settings.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {
constexpr VirtualTime AheadTolerance = 1 * Milliseconds;
constexpr VirtualTime BehindTolerance = 20 * Milliseconds;
constexpr VirtualTime InputWaitSlice = 10 * Milliseconds;
constexpr double TestYieldInterval = 25;  // ms of the page's time between two turns in test mode

double WallBase = 0;  // the page's clock (ms) at virtual time 0
double LastYield = 0;

// The PC's setup the page may give (from its address: ?PC_CLOCK=12:00:00.00).
constexpr const char* PageSettingNames[] = {"PC_CLOCK", "PC_CPU", "PC_HEAP", "PC_VIDEO",
                                            "PC_SOUNDBLASTER"};

EM_JS(int, PageSetting, (const char* name, char* value, int size), {
  const settings = Module.pcSettings || {};
  const text = settings[UTF8ToString(name)];
  if (typeof text != 'string') return 0;
  stringToUTF8(text, value, size);
  return 1;
});

EM_JS(void, ShowProgramOutput, (const char* text, size_t length), {
  let shown = "";
  for (let i = 0; i < length; ++i) shown += String.fromCharCode(HEAPU8[text + i]);
  if (Module.showOutput) Module.showOutput(shown);
});

EM_JS(void, ShowCommandLine, (const char* line), {
  if (Module.showCommandLine) Module.showCommandLine(UTF8ToString(line));
});

// The PC's clock for the page (ms), which its benchmark compares with its own.
EM_JS(void, ShowVirtualTime, (double milliseconds), { Module.pageTimes.virtualTime = milliseconds; });

void TakePageSettings() {
  for (const char* name : PageSettingNames) {
    char value[64];
    if (PageSetting(name, value, sizeof value)) setenv(name, value, 1);
  }
}

// The virtual time the page's clock stands at.
VirtualTime PageClockTime() {
  const double wall = emscripten_get_now() - WallBase;
  return wall > 0 ? static_cast<VirtualTime>(wall * Milliseconds) : 0;
}

// Sleeps while virtual time is ahead of the page's clock; forgets a lag (a hidden tab, a busy
// page) instead of racing to catch up. Either way the browser gets its turn.
void KeepPace(VirtualTime now) {
  ShowVirtualTime(static_cast<double>(now) / Milliseconds);
  const VirtualTime clock = PageClockTime();
  if (clock > now + BehindTolerance) WallBase += static_cast<double>(clock - now) / Milliseconds;
  const VirtualTime ahead = now > clock ? now - clock : 0;
  emscripten_sleep(ahead > AheadTolerance ? static_cast<unsigned>(ahead / Milliseconds) : 0);
}

void WebShowFrame(const Frame& frame) {
  const VirtualTime now = frame.time;
  if (WebTestMode()) {
    FilmFrame(frame);
    if (emscripten_get_now() - LastYield < TestYieldInterval) return;
    emscripten_sleep(0);
    LastYield = emscripten_get_now();
    return;
  }
  ShowWebFrame(frame, false);
  KeepPace(now);
}

void WebPoll(VirtualTime now) {
  if (!WebTestMode()) TakeWebKeys(now);
}

// The program waits for a key: sleeps (up to a slice) only once virtual time has caught up with
// the page's clock, and lets virtual time run on to the clock, where the keys typed meanwhile
// arrive. Until then the machine passes its own events on the way without waiting here.
VirtualTime WebWaitForInput(VirtualTime now) {
  if (WebTestMode()) return WebTestWaitForInput(now);
  if (PageClockTime() < now + AheadTolerance) {
    const VirtualTime ahead = now > PageClockTime() ? now - PageClockTime() : 0;
    emscripten_sleep(static_cast<unsigned>((ahead > InputWaitSlice ? ahead : InputWaitSlice) / Milliseconds));
  }
  const VirtualTime clock = PageClockTime();
  const VirtualTime when = clock > now ? clock : now + Microseconds;
  TakeWebKeys(when);
  return when;
}

void WebStandardOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  ShowProgramOutput(text, length);
}

void WebStop(int) {
  std::fflush(stdout);
  if (WebTestMode()) ShowWebTestFilm();
  CloseWebKeys();
  CloseWebAudio();
  SettleWebFiles();
}
}  // namespace

int main(int argc, char** argv) {
  // Files are made readable and writable by their owner, as on any Linux system (Emscripten
  // starts with a mask that would leave new files unreadable to the program itself).
  umask(022);
  TakePageSettings();
  const MachineSettings machine = ReadMachineSettings();
  if (!OpenWebFiles()) return 1;
  HostInterface host{};
  host.name = "web";
  host.ShowFrame = WebShowFrame;
  host.Poll = WebPoll;
  host.WaitForInput = WebWaitForInput;
  host.StandardOutput = WebStandardOutput;
  host.Stop = WebStop;
  OpenWebKeys();
  if (!WebTestMode()) OpenWebAudio(host);
  std::vector<char*> arguments(argv, argv + argc);
  std::string factor = std::string(ProgramName) == "Zanbrel" ? GoBatFactor() : "";
  if (!factor.empty()) arguments.push_back(factor.data());
  ShowCommandLine((std::string(ProgramName) + (factor.empty() ? "" : " " + factor)).c_str());
  PowerOn(host, machine);
  WallBase = LastYield = emscripten_get_now();
  if (WebTestMode()) StartWebTest();
  SetCommandLine(static_cast<int>(arguments.size()), arguments.data());
  ProgramMain();
  Halt(0);
}
