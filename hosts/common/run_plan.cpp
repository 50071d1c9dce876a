#include "hosts/common/run_plan.h"

#include <sys/stat.h>

#include <cerrno>

#include "hosts/common/host_settings.h"
#include "hosts/common/read_file.h"
#include "hosts/common/script.h"
#include "hosts/common/settings_file.h"
#include "os/values.h"
#include "os/work_file.h"

namespace {
// The largest script read: far more than the recording of hours of play.
constexpr size_t LargestScript = 16 << 20;

// The script is read whole before the run: a regular file of at most LargestScript bytes (a
// FIFO, a device or a folder is refused at once, never waited on or read without end), and
// checked whole; its commands are read again line by line as the run goes. A clock line at
// its start sets the PC's time of day.
void ReadScript(RunPlan& plan) {
  const std::string& path = HostSettings.script;
  if (const int error = ReadRegularFile(path, LargestScript, plan.script))
    SetupError("PC_SCRIPT: cannot read " + ShownValue(path) + ": " + ReadFileReason(error, LargestScript));
  std::string error;
  int64_t clock = -1;
  if (!CheckScript(plan.script, error, clock)) SetupError("PC_SCRIPT: " + ShownValue(path) + ": " + error);
  if (clock >= 0) {
    plan.machine.clockSet = true;
    plan.machine.clockHundredths = static_cast<uint32_t>(clock);
  }
}

// The places the run writes to must be there before it starts: captures and a recording that
// could not be written would be lost without a word.
void CheckOutputPlaces() {
  struct stat info{};
  if (stat(HostSettings.capture.c_str(), &info) != 0) {
    if (errno == ENOENT) SetupError("PC_CAPTURE: no folder " + ShownValue(HostSettings.capture));
    SetupError("PC_CAPTURE", "cannot use", HostSettings.capture, errno);
  }
  if (!S_ISDIR(info.st_mode)) SetupError("PC_CAPTURE: no folder " + ShownValue(HostSettings.capture));
  const struct {
    const char* setting;
    const std::string& path;
  } written[] = {{"PC_RECORD", HostSettings.record}, {"PC_FILM", HostSettings.film}};
  for (const auto& output : written)
    if (!output.path.empty() && !CheckOutputFile(output.path))
      SetupError(output.setting, "cannot write", output.path, errno);
}
}  // namespace

RunPlan PlanFromEnvironment(const char* programName) {
  ReadSettingsFile();
  ReadHostSettings();
  RunPlan plan;
  plan.programName = programName;
  plan.machine = ReadMachineSettings();
  CheckOutputPlaces();
  if (!HostSettings.script.empty()) ReadScript(plan);
  plan.outputs.record = HostSettings.record;
  plan.outputs.audio = HostSettings.audio;
  plan.outputs.film = HostSettings.film;
  plan.outputs.filmSnaps = HostSettings.filmSnaps;
  plan.outputs.capture = HostSettings.capture;
  plan.paced = HostSettings.realtime;
  plan.guardStandardOutput = true;
  plan.sweepWorkFiles = true;
  return plan;
}
