/*
 * Makes room at power-on for the files a run will open later, by counting the descriptors in use
 * and raising the soft limit to that count plus a fixed reserve.
 */
#include "hosts/common/file_limit.h"

#include <fcntl.h>
#include <sys/resource.h>

namespace {
// Beyond this many, a limit is no concern of a run's.
constexpr rlim_t AmpleLimit = 4096;

// The descriptors open now below `limit`.
int OpenDescriptors(rlim_t limit) {
  int open = 0;
  for (rlim_t descriptor = 0; descriptor < limit; ++descriptor)
    if (fcntl(static_cast<int>(descriptor), F_GETFD) != -1) ++open;
  return open;
}
}  // namespace

bool TakeFileDescriptors(std::string& refusal) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= AmpleLimit) return true;
  // With 250 descriptors open under a limit of 256, 258 are needed, so the limit is raised by two.
  const rlim_t needed = static_cast<rlim_t>(OpenDescriptors(limit.rlim_cur) + FileServiceDescriptors);
  if (limit.rlim_cur >= needed) return true;
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
    const rlim_t had = limit.rlim_cur;
    limit.rlim_cur = needed;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return true;
    // The refusal must name the limit still in force, not the one that was asked for.
    limit.rlim_cur = had;
  }
  refusal = "the limit of open files (ulimit -n) is " + std::to_string(limit.rlim_cur) + ": the PC needs " +
            std::to_string(needed) + " open at once";
  return false;
}
