// DOS services: files in the current directory (names matched without regard to case, as DOS
// does), standard output, interrupt vectors, time of day, program end.
// Results are DOS error codes: 0 ok, 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle, 29 write fault, 30 read fault.
// Only regular files open: a folder, a FIFO, a device or a socket is "access denied", never a
// wait. A file opened for writing is never reached through a link, nor shared with another
// name (a hard link), so a write stays in the folder.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t DosOk = 0;
constexpr uint16_t DosFileNotFound = 2;
constexpr uint16_t DosPathNotFound = 3;
constexpr uint16_t DosTooManyFiles = 4;
constexpr uint16_t DosAccessDenied = 5;
constexpr uint16_t DosInvalidHandle = 6;
constexpr uint16_t DosWriteFault = 29;
constexpr uint16_t DosReadFault = 30;

enum class DosOpenMode : uint8_t { Read, Write, ReadWrite };
// A DOS file name is a plain name in the current directory: no path separators, no drive.
uint16_t DosOpen(const char* name, DosOpenMode mode, uint16_t& handle);
uint16_t DosCreate(const char* name, uint16_t& handle);
// Creates a file that is to replace NAME whole: a work file beside it, new and of its own
// name (os/work_file.h). NAME itself is untouched until DosCommit; closing the handle
// before that discards the work file.
uint16_t DosCreateReplacement(const char* name, uint16_t& handle);
// Flushes a file to disk. A replacement is then put in the place of its file and its handle
// is closed, whatever the result.
uint16_t DosCommit(uint16_t handle);
uint16_t DosClose(uint16_t handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
// Moves the file pointer (origin 0 start, 1 current, 2 end); `position` gets the new place.
// Positions are 64-bit: a file of the host may be larger than DOS could hold.
uint16_t DosSeek(uint16_t handle, int64_t distance, uint8_t origin, uint64_t& position);
uint16_t DosDelete(const char* name);
uint16_t DosRename(const char* from, const char* to);
// Find first: DosOk when the folder lists a file of that name (a folder is not a file), as a
// directory search finds it, whether or not it can be read.
uint16_t DosFindFirst(const char* name);
// Locks the whole file of an open handle against other programs that lock it, as the lock
// region service does over the whole file: waits while another holds it, and releases it at
// DosUnlockFile or when the handle is closed. The lock is an advisory lock on the folder that
// holds the file (the current one), opened read-only: no lock file is made, nothing planted in
// the folder can take the lock's place, and every program that may read the folder can take
// it whoever owns the files. Since every file lies in that folder, it locks the folder's files
// all at once; the handles of one program share it. A lock that cannot be taken is an error
// (access denied), never a lock that is not held. A stop asked for while waiting ends the
// program through its break handler.
uint16_t DosLockFile(uint16_t handle);
uint16_t DosUnlockFile(uint16_t handle);
// Handle 1, standard output: shown on the screen by the console and mirrored to the host
// process's standard output.
void DosWriteStandardOutput(const char* text, size_t length);

struct DosTime {
  uint8_t hours, minutes, seconds, hundredths;
};
DosTime DosGetTime();

// Program end with an exit code: the host stops (terminal restored, window closed, captures
// written) and the process ends with the code. Does not return.
[[noreturn]] void DosTerminate(int exitCode);

// The exit code that a host's break request (Ctrl+C, SIGTERM, the window closed) carries: the
// program's Ctrl-Break handler (vector 23h) ends the program with it.
int PendingBreakCode();
