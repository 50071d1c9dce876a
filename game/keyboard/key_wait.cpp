/*
 * Holds a screen until a fresh key arrives.
 */
#include "game/keyboard/key_wait.h"

#include "runtime/console.h"

void WaitForKeyPress() {
  DiscardTypedKeys();
  // Left arrow, for example, reads as 0, then 4Bh.
  if (ReadKey() == 0) ReadKey();
}
