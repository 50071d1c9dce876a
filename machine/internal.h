// The one header through which the parts of the machine call each other: the wiring
// (wiring.cpp) powers the PC on and off and delivers events and interrupts; the devices
// (hardware/), the BIOS (bios/) and DOS (dos/) reach one another only through what is declared
// here and in their own headers. Nothing above machine/ includes this, except tests and
// harnesses.
#pragma once
#include <cstdint>

#include "machine/seam.h"
#include "machine/settings.h"

// ---- The wiring (wiring.cpp) ----
// The host and the settings the PC was powered on with.
extern HostInterface Host;
extern MachineSettings Settings;
// For harnesses that run program code many times in one process (the fuzz targets): when set,
// PowerOff calls it after the machine has stopped, instead of ending the process. It must not
// return (a harness longjmps back to its loop). Unset in the programs.
extern void (*PowerOffHook)(int exitCode);
// Counts what the program could see happen in the machine: each charged call, interrupt
// delivered, change of the interrupt flag, passing of time and wait for input (not the events
// and host polls, which reach the program only through these). Two equal values mean nothing
// happened in between (poll streaks, ports.cpp).
extern uint64_t MachineActivity;
// When the host is next polled (the next pace check).
VirtualTime NextHostPollTime();
// Stops the machine on a fault of the program (a call into unknown code and the like).
[[noreturn]] void MachineFault(const char* message);
// The program waits for keyboard input with nothing in the buffer: asks the host when input
// may come and lets time pass to it; ends with status 124 when none will.
void WaitForKeyboardInput();
// No input will ever come: the program ends through its exit chain with status 124.
[[noreturn]] void EndForLackOfInput();

// ---- The processor (cpu.cpp) ----
void ResetCpu();
// IRET and the entry into a hardware interrupt set the flag without delivering.
void SetInterruptFlag(bool enabled);

// ---- Devices (hardware/) ----
void ResetPorts();                     // ports.cpp: no device mapped
void ResetPic();                       // pic.cpp
void DeliverPendingInterrupts();       // pic.cpp: raised lines to their vectors
bool InInterruptHandler();             // pic.cpp
bool InterruptLinesRaised();           // pic.cpp: a line waits to be delivered
void ResetPit();                       // pit.cpp: channels 0 and 2
void ResetSystemPort();                // system_port.cpp: port 61h
uint8_t SystemPortValue();             // system_port.cpp: the speaker gate bits and the rest
void ResetKeyboardController();        // keyboard.cpp
void KeyboardAcknowledged();           // keyboard.cpp: port 61h bit 7 pulsed
bool KeyboardInputPending();           // keyboard.cpp
bool KeyboardSending();                // keyboard.cpp: bytes of a key on their way, not only keys to come
// keyboard.cpp: while the PC's clock stands still, the next byte or the next queued key event
// now, whatever its time; false when there is none or the last byte awaits its interrupt.
bool SendNextKeyboardInputNow();
void ResetVga(VideoAdapter adapter);   // vga.cpp
void ResetSoundBlaster();              // soundblaster.cpp
void ResetMixer();                     // mixer.cpp: after the host is known
void StopMixer();                      // mixer.cpp: flush what is left

// ---- The BIOS (bios/) ----
void ResetBiosVideo();                 // video.cpp: int 10h, mode 3
void ResetBiosKeyboard();              // keyboard.cpp: int 9, int 16h, the buffer
// keyboard.cpp: after the Pause key, holds the program (the clock stands still) until the next
// key is pressed or the host asks the program to stop.
void HoldWhilePaused();
bool PausedByKey();  // the Pause key holds the program
void ResetBiosTimer(uint32_t ticksAtPowerOn);  // timer.cpp: int 8, int 1Ah, the tick count
bool BiosTimerHandlesTicks();                   // timer.cpp: int 8 is still the BIOS's own

// ---- DOS (dos/) ----
void ResetDos();                       // services.cpp: vectors, Ctrl-Break
void CloseAllFiles();                  // files.cpp
void DeliverBreakRequest();            // services.cpp: a host's break request, at a call
bool BreakRequested();                 // services.cpp: one is waiting to be delivered
