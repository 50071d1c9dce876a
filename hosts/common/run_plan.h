// The plan of a run (run_pipeline.h) from the environment's PC_ variables and the player's
// settings file: the launcher's. A bad value, a script that cannot be read or is faulty, or an
// output place that cannot be written ends the run before it starts, with one line, exit status
// 125. The host is the front's to choose (HostSettings.host): the plan leaves the host's own
// parts (the time-out of a headless run, why no window opened) to it.
#pragma once
#include "hosts/common/run_pipeline.h"

RunPlan PlanFromEnvironment(const char* programName);
