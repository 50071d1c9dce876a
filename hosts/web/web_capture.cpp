// Captures in a page: the page keeps no picture files (its build has no PNG writer, and no page
// gives a script that takes captures), so each capture asked for is an output lost, told as
// every lost output is.
#include <cerrno>

#include "hosts/common/capture.h"

bool SnapScreen(const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool SnapFrame(const Frame&, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool CaptureText(const std::string& pathWithoutExtension, std::string& failed) {
  failed = pathWithoutExtension + ".txt";
  errno = ENOTSUP;
  return false;
}
