// The headless host: no window; input from the script, output to captures.
#include "hosts/hosts.h"

namespace {
VirtualTime NoMoreInput(VirtualTime) { return UINT64_MAX; }
}  // namespace

bool OpenHeadlessHost(HostInterface& host) {
  host = HostInterface{};
  host.name = "headless";
  host.WaitForInput = NoMoreInput;
  return true;
}
