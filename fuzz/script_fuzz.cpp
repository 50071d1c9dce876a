// Scripts of any text: parsed, and when the parse takes them, run on the PC against a small
// program that reads keys until Escape, with the captures going to the fuzz folder. A
// refused script must say which line.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/common/script.h"
#include "machine/hardware/events.h"
#include "machine/internal.h"
#include "runtime/console.h"

namespace {
// As the headless host does with PC_TIMEOUT, so that long waits end.
constexpr VirtualTime Timeout = 60 * Seconds;
void TimeoutDue(VirtualTime) { RequestBreak(124); }

VirtualTime ScriptInput(VirtualTime now) { return ContinueScript(now); }

void RunOneScript(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript(source, commands, error)) {
    if (error.rfind("line ", 0) != 0) FuzzFail("a refusal without its line: " + error);
    return;
  }
  Host.WaitForInput = ScriptInput;
  std::filesystem::create_directory("captures");
  ScheduleEvent(Timeout, TimeoutDue);
  StartScript(source, "captures");
  for (int keys = 0; keys < 200; ++keys) {
    if (ReadKey() == 27) return;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 124: the script ran out while the program waited for a key.
  FuzzExpectEnd(FuzzRun(RunOneScript, data, size), {124}, "");
  return 0;
}
