/*
 * Gives native routines far addresses and turns calls and interrupts to those addresses back into
 * C++ calls. Intr looks up the vector in emulated memory and passes it to CallFar, which tries the
 * native routines and then the registered servers. ResetCpu empties both tables, so it must come
 * before the resets that install vectors.
 */
#include "machine/cpu.h"

#include <vector>

#include "machine/hardware/clock.h"
#include "machine/internal.h"

namespace {
// Native code lives at E000:0000 on, one 16-byte slot per routine.
constexpr uint16_t NativeSegment = 0xE000;
// The index fixes the address, so entries are only appended until the reset: the third routine is
// at E000:0020.
std::vector<NativeRoutine> NativeRoutines;
std::vector<FarCallServer> FarCallServers;
bool InterruptFlag = true;
}  // namespace

// A routine already known keeps its address, so a vector can be compared with NativeAddress to see
// who owns it.
FarPointer NativeAddress(NativeRoutine routine) {
  for (size_t i = 0; i < NativeRoutines.size(); ++i)
    if (NativeRoutines[i] == routine) return {NativeSegment, static_cast<uint16_t>(i * 16)};
  NativeRoutines.push_back(routine);
  return {NativeSegment, static_cast<uint16_t>((NativeRoutines.size() - 1) * 16)};
}

static NativeRoutine NativeAt(FarPointer target) {
  // The segment must match literally; another segment and offset for the same byte is not
  // recognised.
  if (target.segment != NativeSegment || target.offset % 16 != 0) return nullptr;
  size_t index = target.offset / 16;
  return index < NativeRoutines.size() ? NativeRoutines[index] : nullptr;
}

void AddFarCallServer(FarCallServer server) {
  for (FarCallServer known : FarCallServers)
    if (known == server) return;
  FarCallServers.push_back(server);
}

void CallFar(FarPointer target, Registers& registers) {
  if (NativeRoutine routine = NativeAt(target)) {
    routine(registers);
    return;
  }
  for (FarCallServer server : FarCallServers)
    if (server(target, registers)) return;
  MachineFault("call into memory that holds no code the machine knows");
}

FarPointer GetInterruptVector(uint8_t number) {
  // Each vector is four bytes, offset first: vector 9 has its offset at 36 and its segment at 38.
  uint32_t entry = number * 4u;
  return {PeekWord(entry + 2), PeekWord(entry)};
}

void SetInterruptVector(uint8_t number, FarPointer address) {
  uint32_t entry = number * 4u;
  PokeWord(entry, address.offset);
  PokeWord(entry + 2, address.segment);
}

void Intr(uint8_t number, Registers& registers) {
  ChargeCost(CostItem::Interrupt);
  CallFar(GetInterruptVector(number), registers);
}

void DisableInterrupts() { InterruptFlag = false; }

void EnableInterrupts() {
  InterruptFlag = true;
  DeliverPendingInterrupts();
}

bool InterruptsEnabled() { return InterruptFlag; }

// Unlike EnableInterrupts, this delivers nothing, which suits restoring a saved flag.
void SetInterruptFlag(bool enabled) { InterruptFlag = enabled; }

void ResetCpu() {
  NativeRoutines.clear();
  FarCallServers.clear();
  InterruptFlag = true;
}
