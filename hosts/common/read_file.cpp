/*
 * Reads a whole regular file through a POSIX descriptor into a string, reports failure as an errno
 * value, and turns that value into words.
 */
#include "hosts/common/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// errno is saved first because close may overwrite it.
int Fail(int descriptor) {
  const int error = errno;
  close(descriptor);
  return error;
}
}  // namespace

int ReadRegularFile(const std::string& path, size_t limit, std::string& text) {
  text.clear();
  // O_NONBLOCK lets the open of a FIFO with no writer return at once, so that the type check below
  // is reached.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return errno;
  struct stat info{};
  if (fstat(descriptor, &info) != 0) return Fail(descriptor);
  if (!S_ISREG(info.st_mode)) {
    close(descriptor);
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(descriptor);
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // Checked after each append, so `text` outgrows the limit by one buffer at most.
    if (text.size() > limit) {
      close(descriptor);
      return EFBIG;
    }
  }
  close(descriptor);
  return 0;
}

std::string ReadFileReason(int error, size_t limit) {
  if (error == EINVAL) return "not a regular file";
  if (error == EFBIG) return "larger than " + std::to_string(limit >> 20) + " MiB";
  return std::strerror(error);
}
