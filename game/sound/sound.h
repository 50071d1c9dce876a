// The voice driver interface: loading CT-VOICE.DRV, setting up the card, the driver's calls,
// the exit step, and the fatal-error report of the start-up.
#pragma once
#include <cstdint>
#include <string>

constexpr uint16_t VoiceDriverBlockSize = 3804;
constexpr uint16_t SoundBlasterPort = 0x220;
constexpr uint16_t SoundBlasterInterrupt = 7;
extern const char* const VoiceDriverFileName;  // "CT-VOICE.DRV"

// The driver functions the game uses (the number goes in BX).
constexpr uint16_t DriverSetBaseAddress = 1;
constexpr uint16_t DriverSetInterruptNumber = 2;
constexpr uint16_t DriverInit = 3;
constexpr uint16_t DriverSetStatusAddress = 5;
constexpr uint16_t DriverPlayVoice = 6;
constexpr uint16_t DriverStopVoice = 8;
constexpr uint16_t DriverTerminate = 9;

// The driver image, read from CT-VOICE.DRV; its first byte is the driver's entry point.
extern uint8_t* VoiceDriverBlock;
// Kept by the driver: non-zero while a voice plays, 0 when none does. It lies in the program's
// data in the machine's memory (the driver writes it there); read it as *VoiceStatus, which
// reads memory every time. Set up at the start of InitSound.
extern volatile uint16_t* VoiceStatus;
// 1 when InitDriver reported a working card, else 0.
extern uint8_t SoundCardPresent;

// The start step: memory for the driver, loading it, the card, the exit step, the status word.
void InitSound();
// Reads prefix + "CT-VOICE.DRV" into VoiceDriverBlock; a file that cannot be opened, or that
// does not fit the block, ends the program through FatalError.
void LoadVoiceDriver(const std::string& prefix);
// TerminateDriver, then the driver's block back to the heap.
void CloseSound();
// "The Following Error Has Occurred: " + message, the remedy line, exit code 1.
[[noreturn]] void FatalError(const std::string& message);

// A far call to the driver: function in BX, number in AX, address in ES:DI; returns AX.
uint16_t CallVoiceDriver(uint16_t function, uint16_t number = 0, const void* address = nullptr);

// Where the program keeps its voice data and VoiceStatus inside the machine's memory.
uint8_t* SoundDataArea();
