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
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

struct WorkFile {
  std::FILE* stream = nullptr;  // the new contents are written here
  std::string path;             // the work file, beside the target
  std::string target;           // the file it replaces
  unsigned mode = 0;            // the permission bits the new file gets
  int slot = -1;                // its place among the work files open (RemoveWorkFilesAtOnce)
};

// Creates the work file for `target`. False, with errno set, when it cannot be made.
bool OpenWorkFile(const std::string& target, WorkFile& work);
// Flushes the work file to disk and renames it over the target, then flushes the folder.
// False, with errno set, when a step fails: the work file is then removed and the target is as
// it was. The work file is closed either way.
bool CommitWorkFile(WorkFile& work);
// Closes and removes the work file; the target stays as it was.
void DiscardWorkFile(WorkFile& work);

// Replaces `target` with `length` bytes, as above. False, with errno set, on a failure.
bool WriteWholeFile(const std::string& target, const void* bytes, size_t length);

// For a process that must end at once (in a signal handler: it only removes files): removes
// every work file open now, so that none is left behind.
void RemoveWorkFilesAtOnce();

// The reason of a failure as a line tells it: EINVAL from here means "not a regular file".
const char* WorkFileReason(int error);

// The kind of the file at `path` without following a link: true when it is missing, a
// regular file or a link, the things a work file may replace.
bool ReplaceableFile(const std::string& path);
