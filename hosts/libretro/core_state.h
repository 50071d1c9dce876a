// The core's save state is the journal of the run under way (hosts/common/journal.h), kept as
// far as the turn it was saved at: its header (the core's build, the program, the game folder,
// the PC's settings, the clock at power-on, the program's command line), the game folder's
// files with their digests as the program found them at its start (and those it read later),
// each entry it opened for writing as it was before (JournalWrittenText), every key given with its
// virtual time, and one moment: the frame shown at the save, the turn's virtual time and the
// picture's digest. The frontend is told StateBytes; the journal's text fills a state from its
// start and zeros the rest. A load replays it unseen in a fresh PC (core_pc.h) and checks the
// picture at its moment.
#pragma once
#include <cstddef>
#include <string>

#include "hosts/common/journal.h"
#include "hosts/libretro/core_pc.h"

constexpr size_t StateBytes = 4 << 20;

// The journal's text; false when it has no moment or does not fit in StateBytes.
bool WriteCoreState(const Journal& journal, std::string& text);
// A state from bytes (up to StateBytes, zeros after the journal's text): false with the reason
// when they are no journal, a damaged one, one cut short or that ends anywhere but at its
// moment, or the journal of no run of this core; `plan` gets the run it replays. (The header's
// folder stays as the journal keeps it, escaped, for JournalMismatch.)
bool ReadCoreState(const void* bytes, size_t size, Journal& journal, CorePlan& plan, std::string& reason);
