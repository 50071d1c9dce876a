/*
 * Turns timed key events into bytes that are read one at a time from port 60h. A due key event
 * appends its bytes to Bytes; LatchNextByte moves one into Latched and raises the interrupt line,
 * and the next normally waits until KeyboardAcknowledged has been called and a further millisecond
 * has passed. Held keys send their press bytes again through RepeatDue. ScheduledKeys and Repeats
 * hold the details of each event, since a handler is given only its due time.
 */
#include "machine/hardware/keyboard.h"

#include <deque>
#include <map>

#include "machine/hardware/clock.h"
#include "machine/hardware/events.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/ports.h"
#include "machine/internal.h"

void (*KeyEventListener)(VirtualTime when, uint16_t key, bool down) = nullptr;

namespace {
constexpr uint16_t DataPort = 0x60;
constexpr uint8_t KeyboardLine = 1;
constexpr VirtualTime ByteSpacing = 1 * Milliseconds;  // the keyboard's serial line
constexpr VirtualTime RepeatDelay = 500 * Milliseconds;
constexpr VirtualTime RepeatInterval = 100 * Milliseconds;

struct QueuedKey {
  uint16_t key;
  bool down;
};
std::multimap<VirtualTime, QueuedKey> ScheduledKeys;  // key events not yet due
std::deque<uint8_t> Bytes;                            // bytes the keyboard has sent
uint8_t Latched = 0;                                  // port 60h
bool AwaitingAcknowledge = false;
bool LatchScheduled = false;
uint32_t Acknowledges = 0;
std::map<uint16_t, uint32_t> HeldKeys;  // key -> press generation, for the typematic repeat
uint32_t Generation = 0;

void LatchNextByte() {
  if (AwaitingAcknowledge || LatchScheduled || Bytes.empty()) return;
  Latched = Bytes.front();
  Bytes.pop_front();
  AwaitingAcknowledge = true;
  RaiseInterruptLine(KeyboardLine);
}

void LatchDue(VirtualTime) {
  LatchScheduled = false;
  LatchNextByte();
}

void SendKeyBytes(uint16_t key, bool down) {
  if (key == KeyPause) {
    // Pause sends its whole sequence on the press and nothing on the release.
    if (down) Bytes.insert(Bytes.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    LatchNextByte();
    return;
  }
  if (key & KeyExtended) Bytes.push_back(0xE0);
  // Bit 7 marks a release: an extended key with low bits 48h sends E0h 48h when pressed and E0h
  // C8h when released.
  Bytes.push_back(static_cast<uint8_t>((key & 0x7F) | (down ? 0 : 0x80)));
  LatchNextByte();
}

struct RepeatState {
  uint16_t key;
  uint32_t generation;
};
std::multimap<VirtualTime, RepeatState> Repeats;

void RepeatDue(VirtualTime due) {
  auto it = Repeats.find(due);
  if (it == Repeats.end()) return;
  RepeatState state = it->second;
  Repeats.erase(it);
  auto held = HeldKeys.find(state.key);
  // A repeat left from an earlier press ends here: if a key is pressed at 0 ms, released at 100
  // and pressed again at 300, the entry for 500 carries the old generation, and repeating starts
  // at 800.
  if (held == HeldKeys.end() || held->second != state.generation) return;
  SendKeyBytes(state.key, true);
  Repeats.insert({due + RepeatInterval, state});
  ScheduleEvent(due + RepeatInterval, RepeatDue);
}

void SendKeyEvent(const QueuedKey& event, VirtualTime due) {
  if (event.down) {
    // A press of a key already held sends its bytes again but starts no second chain of repeats;
    // Pause never starts one.
    bool repeat = HeldKeys.count(event.key) != 0 || event.key == KeyPause;
    SendKeyBytes(event.key, true);
    if (!repeat) {
      HeldKeys[event.key] = ++Generation;
      Repeats.insert({due + RepeatDelay, {event.key, Generation}});
      ScheduleEvent(due + RepeatDelay, RepeatDue);
    }
  } else {
    HeldKeys.erase(event.key);
    SendKeyBytes(event.key, false);
  }
}

void KeyEventDue(VirtualTime due) {
  auto it = ScheduledKeys.find(due);
  if (it == ScheduledKeys.end()) return;
  QueuedKey event = it->second;
  ScheduledKeys.erase(it);
  SendKeyEvent(event, due);
}

uint8_t ReadKeyboardPort(uint16_t) { return Latched; }

}  // namespace

void KeyboardAcknowledged() {
  ++Acknowledges;
  AwaitingAcknowledge = false;
  // With nothing queued no wait is set, so the next key's first byte is latched at once. While a
  // wait is set, newly sent bytes only join the queue.
  if (!Bytes.empty() && !LatchScheduled) {
    LatchScheduled = true;
    ScheduleEvent(MachineTime() + ByteSpacing, LatchDue);
  }
}

void QueueKeyEvent(VirtualTime when, uint16_t key, bool down) {
  if (when < MachineTime()) when = MachineTime();
  QueueKeyEventInPlace(ReserveEventPlaces(1), when, key, down);
}

// In a kept place the event keeps its time too, even one the clock has passed since the place
// was kept: it is due as it was then.
void QueueKeyEventInPlace(uint64_t place, VirtualTime when, uint16_t key, bool down) {
  if (KeyEventListener) KeyEventListener(when, key, down);
  ScheduledKeys.insert({when, {key, down}});
  ScheduleEventInPlace(place, when, KeyEventDue);
}

bool SendNextKeyboardInputNow() {
  if (AwaitingAcknowledge) return false;  // the byte latched waits for its interrupt
  if (!Bytes.empty()) {
    LatchScheduled = false;
    LatchNextByte();
    return true;
  }
  if (ScheduledKeys.empty()) return false;
  // Sent now, it keeps its own time for the typematic repeat: a key held from then on repeats
  // from then on, not from now.
  const VirtualTime due = ScheduledKeys.begin()->first;
  const QueuedKey event = ScheduledKeys.begin()->second;
  // The event itself stays on the timeline, which is why KeyEventDue must accept finding no entry
  // for its time.
  ScheduledKeys.erase(ScheduledKeys.begin());
  SendKeyEvent(event, due);
  return true;
}

bool KeyboardSending() { return !Bytes.empty() || AwaitingAcknowledge || LatchScheduled; }

// The coming repeat of a held key does not count as pending input.
bool KeyboardInputPending() { return !ScheduledKeys.empty() || KeyboardSending(); }

VirtualTime NextKeyEventTime() {
  return ScheduledKeys.empty() ? NeverTime : ScheduledKeys.begin()->first;
}

uint32_t KeyboardAcknowledgeCount() { return Acknowledges; }

void ResetKeyboardController() {
  ScheduledKeys.clear();
  Bytes.clear();
  Repeats.clear();
  HeldKeys.clear();
  Latched = 0;
  AwaitingAcknowledge = LatchScheduled = false;
  Acknowledges = 0;
  MapPorts(DataPort, DataPort, ReadKeyboardPort, nullptr);
}
