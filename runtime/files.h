// Files by record size, as the runtime's untyped files: Assign, Reset/Rewrite with a record
// size, BlockRead/BlockWrite in records, Seek, FileSize, Close. A failure stops the program
// with a run-time error naming the file, unless IoChecking is off, in which case IoResult
// tells the error and the file is left as it was.
#pragma once
#include <cstdint>
#include <string>

struct FileRecord {
  std::string name;
  uint16_t handle = 0;
  uint16_t recordSize = 128;
  bool open = false;
};

extern bool IoChecking;  // {$I+} by default
// The last I/O error (0 none), cleared by reading it.
int IoResult();

void Assign(FileRecord& file, const std::string& name);
void Reset(FileRecord& file, uint16_t recordSize = 128);    // open an existing file
void Rewrite(FileRecord& file, uint16_t recordSize = 128);  // create or truncate
void Close(FileRecord& file);
// Reads `count` records. With `done` given, a short read is no error and `done` says how many
// whole records came; without it, a short read is run-time error 100.
void BlockRead(FileRecord& file, void* buffer, uint16_t count, uint16_t* done = nullptr);
void BlockWrite(FileRecord& file, const void* buffer, uint16_t count, uint16_t* done = nullptr);
void Seek(FileRecord& file, uint32_t record);
uint64_t FileSize(FileRecord& file);  // in records
void Erase(FileRecord& file);
void Rename(FileRecord& file, const std::string& newName);
// True when the folder lists a file of that name, readable or not (a directory search).
bool FileExists(const std::string& name);
// Locks an open file against other programs that lock it, waiting while one holds it; the
// lock ends at UnlockFile or Close.
void LockFile(FileRecord& file);
void UnlockFile(FileRecord& file);

// Replaces a file whole: writes the bytes to a new work file beside it and puts that in the
// old one's place only when it is complete and on disk, so a failed write leaves the old file
// as it was. A work file of the name NAME.$$$ left behind by an earlier write is stale and is
// removed. Failures are run-time errors naming the file.
void ReplaceFile(const std::string& name, const void* bytes, uint32_t length);
