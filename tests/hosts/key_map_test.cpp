#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "hosts/common/key_map.h"
#include "machine/seam.h"
#include "tests/support/test_support.h"

// The rule every front's keys go by: a typing key follows the character the host's layout
// types on it where a PC key types that character without Shift; all else keeps its position.
TEST(HostKeys, ATypingKeyFollowsTheLayoutOtherwiseItsPosition) {
  const struct {
    const char* what;
    bool typingKey;
    uint32_t typed;
    uint16_t positionKey, key;
  } cases[] = {
      {"a on the A key", true, 'a', 0x1E, 0x1E},
      {"AZERTY a on the Q key", true, 'a', 0x10, 0x1E},
      {"A typed with Shift or Caps Lock is the A key", true, 'A', 0x10, 0x1E},
      {"QWERTZ z on the Y key", true, 'z', 0x15, 0x2C},
      {"AZERTY , on the M key", true, ',', 0x32, 0x33},
      {"& needs Shift on a PC: the key stays in place", true, '&', 0x02, 0x02},
      {"a letter outside ASCII stays in place", true, 0x444, 0x1E, 0x1E},
      {"nothing typed stays in place", true, 0, 0x1E, 0x1E},
      {"a key that is no typing key keeps its place", false, 'a', 0x4F, 0x4F},
      {"a key of no PC key", false, 0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HostKeyPcKey(c.typingKey, c.typed, c.positionKey), c.key) << c.what;
}

namespace {
std::vector<std::tuple<VirtualTime, uint16_t, bool>> Queued;
void NoteQueued(VirtualTime when, uint16_t key, bool down) { Queued.emplace_back(when, key, down); }
}  // namespace

// A PC key goes down with the first thing that holds it and up with the last; a let-go of a
// key nothing holds sends nothing; Pause is passed on as it comes.
TEST(HostKeys, APcKeyIsDownWhileAnythingHoldsIt) {
  StartTestMachine();
  Queued.clear();
  KeyEventListener = NoteQueued;
  const uint16_t up = KeyExtended | 0x48;
  HoldPcKey(up, 10);       // the arrow key
  HoldPcKey(up, 20);       // the d-pad, as well
  LetGoPcKey(up, 30);      // the arrow key let go: the d-pad holds it still
  LetGoPcKey(up, 40);      // the d-pad let go
  LetGoPcKey(up, 50);      // nothing holds it
  LetGoPcKey(0x1E, 60);    // never held
  HoldPcKey(0, 70);        // no key
  HoldPcKey(KeyPause, 80);
  LetGoPcKey(KeyPause, 90);
  KeyEventListener = nullptr;
  const std::vector<std::tuple<VirtualTime, uint16_t, bool>> expected = {
      {10, up, true}, {40, up, false}, {80, KeyPause, true}, {90, KeyPause, false}};
  EXPECT_EQ(Queued, expected);
}
