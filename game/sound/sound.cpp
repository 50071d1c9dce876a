/*
 * Loads the voice driver's image into a heap block and reaches it through far calls that carry
 * their arguments in registers. InitSound prepares the status word, loads the image, hooks the
 * exit chain and then sets up the card. SoundCardPresent becomes 1 only when InitDriver returns 0,
 * and it decides whether the exit step closes the driver.
 */
#include "game/sound/sound.h"

#include "machine/cpu.h"
#include "machine/memory.h"
#include "machine/voice_driver.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/system.h"

const char* const VoiceDriverFileName = "CT-VOICE.DRV";

uint8_t* VoiceDriverBlock = nullptr;
volatile uint16_t* VoiceStatus = nullptr;
uint8_t SoundCardPresent = 0;

namespace {
ExitProcedure SavedExitProc = nullptr;

// The sound's step in the exit chain.
void SoundExitStep() {
  // Unlinks this step first, so that the exit chain goes on with the one installed before it.
  ExitProc = SavedExitProc;
  if (SoundCardPresent == 1) CloseSound();
}
}  // namespace

uint8_t* SoundDataArea() { return RealPointer(ProgramDataSegment, 0); }

uint16_t CallVoiceDriver(uint16_t function, uint16_t number, const void* address) {
  Registers registers;
  registers.bx = function;
  registers.ax = number;
  if (address) {
    const FarPointer far = FarAddressOf(address);
    registers.es = far.segment;
    registers.di = far.offset;
  }
  CallFar(FarAddressOf(VoiceDriverBlock), registers);
  return registers.ax;
}

void SetBaseAddress(uint16_t port) { CallVoiceDriver(1, port); }
void SetInterruptNumber(uint16_t line) { CallVoiceDriver(2, line); }
uint16_t InitDriver() { return CallVoiceDriver(3); }
void SetStatusAddress(volatile uint16_t* status) { CallVoiceDriver(5, 0, const_cast<uint16_t*>(status)); }
void PlayVoice(const uint8_t* firstDataBlock) { CallVoiceDriver(6, 0, firstDataBlock); }
void StopVoice() { CallVoiceDriver(8); }
void TerminateDriver() { CallVoiceDriver(9); }

void FatalError(const std::string& message) {
  WriteLine("The Following Error Has Occurred: " + message.substr(0, 255));
  WriteLine("Remedy and try again.  We apologize for any inconvenience.");
  Halt(1);
}

void LoadVoiceDriver(const std::string& prefix) {
  const std::string name = prefix + VoiceDriverFileName;
  FileRecord file;
  Assign(file, name);
  // With checking off, a failed Reset is left for IoResult instead of ending the run, so that
  // FatalError can name the file.
  const bool checking = IoChecking;
  IoChecking = false;
  Reset(file, 1);
  IoChecking = checking;
  if (IoResult() != 0) FatalError("Cannot Open " + name);
  const uint64_t size = FileSize(file);
  // Keeps BlockRead inside the block and the 16-bit cast below lossless; a file of exactly 3804
  // bytes still passes.
  if (size > VoiceDriverBlockSize) {
    Close(file);
    FatalError(name + " Is Too Large");
  }
  BlockRead(file, VoiceDriverBlock, static_cast<uint16_t>(size));
  Close(file);
}

void InitSound() {
  // The program's data: the status word, then the six voice files (PlaceEffects).
  VoiceStatus = reinterpret_cast<volatile uint16_t*>(SoundDataArea());
  *VoiceStatus = 0;

  if (MemAvail() < VoiceDriverBlockSize) FatalError("Not Enough Memory");
  // Enough memory in total may still lie in pieces: two free pieces of 2500 bytes pass the test
  // above and fail this one.
  if (MaxAvail() < VoiceDriverBlockSize) FatalError("Memory Allocation Error");
  VoiceDriverBlock = GetMem(VoiceDriverBlockSize);
  LoadVoiceDriver("");

  // Stays 0 until InitDriver succeeds, so an exit before then skips CloseSound.
  SoundCardPresent = 0;
  SavedExitProc = ExitProc;
  ExitProc = SoundExitStep;

  // A block whose image is not the voice driver's (the signature after its first byte) is not
  // called: it acts as a card that does not work (the game stays silent).
  if (!IsVoiceDriverImage(VoiceDriverBlock)) return;
  SetBaseAddress(SoundBlasterPort);
  SetInterruptNumber(SoundBlasterInterrupt);
  SoundCardPresent = InitDriver() == 0 ? 1 : 0;
  SetStatusAddress(VoiceStatus);
}

void CloseSound() {
  // The driver's code runs from the block, so it must be terminated before the block is freed.
  TerminateDriver();
  FreeMem(VoiceDriverBlock, VoiceDriverBlockSize);
}
