// Reads a whole small file the player names (a script, the settings file): only a regular file,
// so a FIFO, a device or a folder is refused at once, never waited on or read without end.
#pragma once
#include <cstddef>
#include <string>

// The file's bytes into `text`: 0, or the reason it cannot be read (an errno value: EISDIR for
// a folder, EINVAL for anything else that is not a regular file, EFBIG past `limit` bytes).
int ReadRegularFile(const std::string& path, size_t limit, std::string& text);
// The reason as a line tells it.
std::string ReadFileReason(int error, size_t limit);
