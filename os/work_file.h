// Files the PC writes for good (the DOS replacement of a file, captures, recordings, the WAV
// file) are written the one way that never loses the old file and never writes through
// something planted where the file goes: the new contents go to a work file created new and
// exclusively beside the target, under a name of its own; only a complete work file, flushed
// to disk, is renamed over the target, and the folder is flushed after the rename. The new
// file keeps the permission bits of the file it replaces.
//
// The target may be missing, a regular file or a symbolic link (the link itself is replaced,
// never followed). A target of any other kind (a folder, a device, a FIFO, a socket) is never
// replaced: OpenWorkFile fails with EISDIR or EINVAL.
//
// An output the user names (a capture, the recording, the WAV file) may also be a stream: a
// device or a FIFO is written to straight (nothing is renamed over it), and so is a link that
// leads to a FIFO, to the null device or to the file of the program's own standard output or
// error (PC_AUDIO=/dev/stdout: that descriptor is written to, wherever it goes). No
// link and nothing that is not a regular file is ever replaced; a link that leads to anything
// else (a regular file, another device) is never written through: OpenOutputFile fails with
// EMLINK, ENOENT (it leads nowhere), EISDIR or EINVAL. A FIFO is given 2 s for its reader to
// come; without one it fails with ENXIO.
//
// A work file is locked (flock) by its writer from its creation until it has its final name:
// it is renamed while its locked descriptor is still open, and closed after. One whose writer
// died (a killed program) holds no lock: the next work file made in its folder sweeps every
// work file of the folder that no program holds away, and never one whose writer is alive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct WorkFile {
  std::FILE* stream = nullptr;  // the new contents are written here
  std::string path;             // the work file, beside the target (none for a stream)
  std::string target;           // the file it replaces
  unsigned mode = 0;            // the permission bits the new file gets
  int slot = -1;                // its place among the work files open (RemoveWorkFilesAtOnce)
  bool streamed = false;        // written straight to a device or FIFO, nothing renamed
  bool seekable = false;        // a stream that can go back to where it began
  int64_t start = 0;            // where a seekable stream began
};

// Creates the work file for `target`. False, with errno set, when it cannot be made.
bool OpenWorkFile(const std::string& target, WorkFile& work);
// An output the user names: a stream where `target` is one, else OpenWorkFile.
bool OpenOutputFile(const std::string& target, WorkFile& work);
// True when the output the user names can be written: a stream by its kind, without opening
// it (a FIFO's reader would see its end), a file by a work file made and discarded.
bool CheckOutputFile(const std::string& target);
// Flushes the work file to disk and renames it over the target, its lock held through the
// rename, then flushes the folder.
// False, with errno set, when a step fails: the work file is then removed and the target is as
// it was. The work file is closed either way. A stream is flushed and closed.
bool CommitWorkFile(WorkFile& work);
// Closes and removes the work file; the target stays as it was. A stream is closed.
void DiscardWorkFile(WorkFile& work);

// Replaces `target` with `length` bytes, as above. False, with errno set, on a failure.
bool WriteWholeFile(const std::string& target, const void* bytes, size_t length);
// The same for an output the user names (OpenOutputFile).
bool WriteOutputFile(const std::string& target, const void* bytes, size_t length);

// For a process that must end at once (in a signal handler: it only removes files): removes
// every work file open now, so that none is left behind.
void RemoveWorkFilesAtOnce();

// Removes every work file in `folder` that no program holds (its writer ended without
// finishing it): regular files of a work file's name only, never a link, a file of another
// name, or one that cannot be opened to see whether it is held. Each folder is swept once in
// a run; OpenWorkFile sweeps the folder of its target.
void SweepWorkFiles(const std::string& folder);

// The reason of a failure as a line tells it: EINVAL from here means "not a regular file",
// EMLINK "a link, never written through", ENXIO "a FIFO that nobody reads".
const char* WorkFileReason(int error);

// The kind of the file at `path` without following a link: true when it is missing, a
// regular file or a link, the things a work file may replace.
bool ReplaceableFile(const std::string& path);
