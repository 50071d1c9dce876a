// Preloaded into a program under test: right after the program has created its first work
// file, a SIGTERM comes, as a stop in the first moments of a run would.
#include <dlfcn.h>
#include <signal.h>

extern "C" int mkostemps(char* pattern, int suffixLength, int flags) {
  using Create = int (*)(char*, int, int);
  static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "mkostemps"));
  static bool signalled = false;
  const int descriptor = create(pattern, suffixLength, flags);
  if (!signalled) {
    signalled = true;
    raise(SIGTERM);
  }
  return descriptor;
}
