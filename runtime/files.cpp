#include "runtime/files.h"

#include <algorithm>

#include "machine/dos/dos.h"
#include "runtime/system.h"

bool IoChecking = true;

namespace {
int LastError = 0;

// The run-time error of a DOS error. A write fault is a failed write, whichever step met it
// (a disk out of space or out of file entries, a file-size limit), as the runtime's rules give.
int RunErrorOf(int error) { return error == DosWriteFault ? ErrorWriteFailed : error; }

// Records an I/O failure (a DOS error or a run-time error): a run-time error naming the file,
// or IoResult's next answer.
bool Failed(int error, const FileRecord& file) {
  if (error == 0) return false;
  const int code = RunErrorOf(error);
  if (IoChecking) RunError(code, file.name);
  if (LastError == 0) LastError = code;
  return true;
}

bool RequireOpen(const FileRecord& file) { return !Failed(file.open ? 0 : ErrorFileNotOpen, file); }
}  // namespace

int IoResult() {
  int result = LastError;
  LastError = 0;
  return result;
}

void Assign(FileRecord& file, const std::string& name) {
  file = FileRecord{};
  file.name = name;
}

void Reset(FileRecord& file, uint16_t recordSize) {
  if (file.open) Close(file);
  uint16_t handle = 0;
  if (Failed(DosOpen(file.name.c_str(), DosOpenMode::Read, handle), file)) return;
  file.handle = handle;
  file.recordSize = recordSize ? recordSize : 1;
  file.open = true;
}

void Rewrite(FileRecord& file, uint16_t recordSize) {
  if (file.open) Close(file);
  uint16_t handle = 0;
  if (Failed(DosCreate(file.name.c_str(), handle), file)) return;
  file.handle = handle;
  file.recordSize = recordSize ? recordSize : 1;
  file.open = true;
}

void Close(FileRecord& file) {
  if (!RequireOpen(file)) return;
  file.open = false;
  Failed(DosClose(file.handle), file);
}

void BlockRead(FileRecord& file, void* buffer, uint16_t count, uint16_t* done) {
  if (done) *done = 0;
  if (!RequireOpen(file)) return;
  uint32_t wanted = static_cast<uint32_t>(count) * file.recordSize, got = 0;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  while (got < wanted) {
    uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(wanted - got, 0xFFF0)), read = 0;
    if (Failed(DosRead(file.handle, bytes + got, chunk, read), file)) return;
    got += read;
    if (read < chunk) break;
  }
  if (done) *done = static_cast<uint16_t>(got / file.recordSize);
  else if (got < wanted) Failed(ErrorReadPastEnd, file);
}

void BlockWrite(FileRecord& file, const void* buffer, uint16_t count, uint16_t* done) {
  if (done) *done = 0;
  if (!RequireOpen(file)) return;
  uint32_t wanted = static_cast<uint32_t>(count) * file.recordSize, put = 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  while (put < wanted) {
    uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(wanted - put, 0xFFF0)), written = 0;
    uint16_t error = DosWrite(file.handle, bytes + put, chunk, written);
    put += written;
    if (error) {
      if (done) *done = static_cast<uint16_t>(put / file.recordSize);
      Failed(ErrorWriteFailed, file);
      return;
    }
  }
  if (done) *done = count;
}

void Seek(FileRecord& file, uint32_t record) {
  if (!RequireOpen(file)) return;
  uint64_t position = 0;
  Failed(DosSeek(file.handle, static_cast<int64_t>(record) * file.recordSize, 0, position), file);
}

uint64_t FileSize(FileRecord& file) {
  if (!RequireOpen(file)) return 0;
  uint64_t here = 0, end = 0, back = 0;
  if (Failed(DosSeek(file.handle, 0, 1, here), file)) return 0;
  if (Failed(DosSeek(file.handle, 0, 2, end), file)) return 0;
  Failed(DosSeek(file.handle, static_cast<int64_t>(here), 0, back), file);
  return end / file.recordSize;
}

void Erase(FileRecord& file) { Failed(DosDelete(file.name.c_str()), file); }

void Rename(FileRecord& file, const std::string& newName) {
  if (!Failed(DosRename(file.name.c_str(), newName.c_str()), file)) file.name = newName;
}

bool FileExists(const std::string& name) { return DosFindFirst(name.c_str()) == DosOk; }

void LockFile(FileRecord& file) {
  if (RequireOpen(file)) Failed(DosLockFile(file.handle), file);
}

void UnlockFile(FileRecord& file) {
  if (RequireOpen(file)) Failed(DosUnlockFile(file.handle), file);
}

void ReplaceFile(const std::string& name, const void* bytes, uint32_t length) {
  // NAME.$$$, the work file of DOS programs, is never written through: whatever lies there
  // (a left-over file, a link, a FIFO) is only taken away. A folder of that name stays.
  DosDelete((name.substr(0, name.find('.')) + ".$$$").c_str());
  uint16_t handle = 0;
  if (uint16_t error = DosCreateReplacement(name.c_str(), handle)) RunError(RunErrorOf(error), name);
  const uint8_t* data = static_cast<const uint8_t*>(bytes);
  uint32_t put = 0;
  while (put < length) {
    uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(length - put, 0xFFF0)), written = 0;
    if (DosWrite(handle, data + put, chunk, written) != DosOk || written != chunk) {
      DosClose(handle);  // the work file goes; the old file stays
      RunError(ErrorWriteFailed, name);
    }
    put += written;
  }
  if (uint16_t error = DosCommit(handle))
    RunError(error == DosAccessDenied ? ErrorAccessDenied : ErrorWriteFailed, name);
}
