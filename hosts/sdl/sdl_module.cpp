// The window host's entry when it is loaded as a module by a program's launcher.
#include "hosts/hosts.h"

extern "C" [[gnu::visibility("default")]] bool OpenWindowModuleHost(HostInterface& host, const char* title) {
  return OpenSdlHost(host, title);
}
