// The outputs of a run under way (the recording, the WAV file, a capture being taken), for a
// process that must end at once (the watchdog's last resort, a third stop signal), where only
// a line can be written and a file removed: each output under way is then named as lost in
// one line, "SETTING: cannot write PATH: the run had to end at once", and every work file
// open is removed.
#pragma once
#include <string>

// Notes an output under way; returns its place (-1 when none is left: it is not named then).
int NoteOutputUnderWay(const char* setting, const std::string& path);
// The output is written, or its loss reported already.
void NoteOutputDone(int place);
// In a signal handler: names every output under way as lost and removes the work files; true
// when an output was named.
bool AbandonOutputsAtOnce();
