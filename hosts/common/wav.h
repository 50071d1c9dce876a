// The WAV file of PC_AUDIO: all sound of the run as mono signed 16-bit PCM at the mixer's rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The rate of the file when the host itself takes no sound.
constexpr uint32_t WavRate = 44100;

// Creates the file (as a work file beside it, os/work_file.h) with a header for `rate`;
// false, with errno set, when it cannot be made. A write that fails ends the run
// (ReportOutputLost); CloseWav puts the complete file in place. A device or FIFO is written to
// as a stream, its header's sizes unknown (0xFFFFFFFF) unless it can go back to fill them in.
bool OpenWav(const std::string& path, uint32_t rate);
void WriteWavSamples(const int16_t* samples, size_t count);
// Fills in the sizes and closes the file (nothing when none is open).
void CloseWav();
