/*
 * Turns key events into script text held in memory, which reaches the file when FinishRecording
 * runs. StartRecording resets the text and the time, then hooks the listener; each event appends
 * its line, after a wait for the time since the last one.
 */
#include "hosts/common/record.h"

#include <cstdio>

#include "hosts/common/key_names.h"
#include "os/work_file.h"

namespace {
std::string RecordPath;
std::string Recorded;
VirtualTime LastTime = 0;
bool Recording = false;

std::string LengthText(VirtualTime length) {
  char text[48];
  // Anything but whole milliseconds stays in nanoseconds, so no time is lost to rounding.
  if (length % Milliseconds == 0)
    std::snprintf(text, sizeof text, "%llums", static_cast<unsigned long long>(length / Milliseconds));
  else
    std::snprintf(text, sizeof text, "%lluns", static_cast<unsigned long long>(length));
  return text;
}

std::string KeyText(uint16_t key) {
  if (const char* name = NameOfKey(key)) return name;
  char text[8];
  // A nameless key 0x4D with KeyExtended becomes "#E04D", which ParseKey reads back.
  std::snprintf(text, sizeof text, (key & KeyExtended) ? "#E0%02X" : "#%02X", key & 0x7F);
  return text;
}

void RecordKeyEvent(VirtualTime when, uint16_t key, bool down) {
  // Events of the same moment get no wait between them.
  if (when > LastTime) {
    Recorded += "wait " + LengthText(when - LastTime) + "\n";
    LastTime = when;
  }
  Recorded += std::string(down ? "down " : "up ") + KeyText(key) + "\n";
}
}  // namespace

void StartRecording(const std::string& path, uint32_t clockHundredths) {
  RecordPath = path;
  char clock[40];
  std::snprintf(clock, sizeof clock, "clock %02u:%02u:%02u.%02u\n", clockHundredths / 360000,
                clockHundredths / 6000 % 60, clockHundredths / 100 % 60, clockHundredths % 100);
  Recorded = clock;
  LastTime = 0;
  Recording = true;
  KeyEventListener = RecordKeyEvent;
}

bool FinishRecording() {
  // With no recording under way this succeeds, so StopHost can call it regardless.
  if (!Recording) return true;
  Recording = false;
  KeyEventListener = nullptr;
  return WriteOutputFile(RecordPath, Recorded.data(), Recorded.size());
}
