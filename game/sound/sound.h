// The voice driver interface: loading CT-VOICE.DRV, setting up the card, the driver's calls,
// the exit step, and the fatal-error report of the start-up.
#pragma once
#include <cstdint>
#include <string>

constexpr uint16_t VoiceDriverBlockSize = 3804;
constexpr uint16_t SoundBlasterPort = 0x220;
constexpr uint16_t SoundBlasterInterrupt = 7;
extern const char* const VoiceDriverFileName;  // "CT-VOICE.DRV"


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

// The seven driver functions the game uses, each one driver call.
void SetBaseAddress(uint16_t port);                    // function 1
void SetInterruptNumber(uint16_t line);                // function 2
uint16_t InitDriver();                                 // function 3: 0 when the card works
void SetStatusAddress(volatile uint16_t* status);      // function 5
void PlayVoice(const uint8_t* firstDataBlock);         // function 6: returns at once
void StopVoice();                                      // function 8
void TerminateDriver();                                // function 9

// Where the program keeps its voice data and VoiceStatus inside the machine's memory.
uint8_t* SoundDataArea();
