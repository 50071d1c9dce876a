// The descriptors a run needs: the PC's file services (the DOS files of the program, the
// folder's lock, the work files of the outputs) open several files at once, late in a run as
// well (the table is saved at a game's end). They are taken at power-on: a limit of open files
// (`ulimit -n`) that leaves too few is raised where the hard limit allows, else the run does
// not start.
#pragma once
#include <string>

// The descriptors the file services may hold at once beyond those open at power-on: a DOS
// file, the folder's lock and a work file; the WAV file and a text capture's two files; and
// one more for a folder being flushed or swept.
constexpr int FileServiceDescriptors = 8;

// True when FileServiceDescriptors more files can be open beside those open now, the soft limit
// raised for it where it must be. False with the line to say: the limit, and what the PC needs.
bool TakeFileDescriptors(std::string& refusal);
