// PC_RECORD: every key event of the run, written as a script that replays it exactly.
#pragma once
#include <cstdint>
#include <string>

// Starts recording; the script begins with the power-on time of day.
void StartRecording(const std::string& path, uint32_t clockHundredths);
// Writes the recording (at the end of the run) as a work file renamed over the file of its
// name, or to it as a stream (os/work_file.h); false, with errno set, when it cannot be
// written.
bool FinishRecording();
