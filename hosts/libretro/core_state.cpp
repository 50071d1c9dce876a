/*
 * Turns a run's journal into the text of a save state and back. Writing joins the entries in a
 * fixed order with the moment last; reading checks size, padding, journal text and program in
 * turn, and stops with a reason at the first failure.
 */
#include "hosts/libretro/core_state.h"

#include <cstring>

#include "hosts/common/go_bat.h"

namespace {
// A factor as Go.Bat's line gives it: digits with at most one point.
bool SoundFactor(const std::string& factor) {
  if (factor.empty()) return true;
  return GoBatGameFactor("Zanbrel.Exe " + factor) == factor;
}
}  // namespace

bool WriteCoreState(const Journal& journal, std::string& text) {
  text = JournalHeaderText(journal.header);
  for (const JournalFile& file : journal.files) text += JournalFileText(file);
  for (size_t i = 0; i < journal.writtenKept; ++i) text += JournalWrittenText(journal.written[i]);
  for (const JournalKey& key : journal.keys) text += JournalKeyText(key);
  text += JournalMomentText(journal.last);
  // The text is filled even when the result is false, so callers must check the result before
  // using it.
  return journal.hasMoment && text.size() <= StateBytes;
}

bool ReadCoreState(const void* bytes, size_t size, Journal& journal, CorePlan& plan, std::string& reason) {
  const char* data = static_cast<const char*>(bytes);
  if (size > StateBytes) {
    reason = "the save state is larger than a state of this core";
    return false;
  }
  // With no zero byte found, the journal's text takes up the whole buffer.
  const char* end = size > 0 ? static_cast<const char*>(std::memchr(data, 0, size)) : nullptr;
  const size_t length = end ? static_cast<size_t>(end - data) : size;
  for (size_t i = length; i < size; ++i)
    if (data[i] != 0) {
      reason = "the save state is damaged: something follows its end";
      return false;
    }
  const std::string text(data, length);
  Journal read;
  std::string why;
  if (!ParseJournal(text, read, why)) {
    reason = "the save state is refused: " + why;
    return false;
  }
  if (!read.hasMoment || read.keptLength != text.size()) {
    reason = "the save state is cut short or damaged at its end";
    return false;
  }
  CorePlan got;
  const std::string& program = read.header.program;
  // Any other name becomes Game here, so the name comparison below refuses it: "other" differs
  // from "Zanbrel".
  got.program = program == CoreProgramName(CoreProgram::Speedset) ? CoreProgram::Speedset : CoreProgram::Game;
  got.factor = got.program == CoreProgram::Game ? read.header.command : "";
  got.clockHundredths = read.header.clockHundredths;
  if (program != CoreProgramName(got.program) || !SoundFactor(got.factor)) {
    reason = "the save state is the journal of no run of this core";
    return false;
  }
  // Both outputs change only after every check has passed. `program` refers into `read`, so it
  // must not be used after this move.
  journal = std::move(read);
  plan = got;
  return true;
}
