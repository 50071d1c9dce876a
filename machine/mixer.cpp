#include "machine/mixer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/events.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/pit.h"
#include "machine/settings.h"
#include "machine/soundblaster.h"
#include "machine/work_file.h"

namespace {
constexpr float VoiceLevel = 0.8f;
constexpr float SpeakerLevel = 0.3f;

uint32_t Rate = 0;
uint64_t RenderedSamples = 0;  // output samples rendered since power-on
double SpeakerPhase = 0.0;     // 0 to 1 over one period of the speaker's square wave
std::vector<int16_t> Buffer;

// PC_AUDIO: written as a work file that takes the place of the named file at power-off.
WorkFile WavFile;
std::FILE* Wav = nullptr;
uint64_t WavSamples = 0;

// A WAV file that cannot be written ends the run: nothing is kept of it.
void LoseWav() {
  const int error = errno ? errno : EIO;
  DiscardWorkFile(WavFile);
  Wav = nullptr;
  ReportOutputLost("PC_AUDIO", Settings.audio, error);
}

void PutLittleEndian(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

// The 44-byte header of a mono 16-bit PCM file; sizes filled in by PatchWavHeader.
void WriteWavHeader(std::FILE* file, uint32_t rate, uint32_t dataBytes) {
  std::fwrite("RIFF", 1, 4, file);
  PutLittleEndian(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  PutLittleEndian(file, 16, 4);        // format chunk size
  PutLittleEndian(file, 1, 2);         // PCM
  PutLittleEndian(file, 1, 2);         // mono
  PutLittleEndian(file, rate, 4);
  PutLittleEndian(file, rate * 2, 4);  // bytes a second
  PutLittleEndian(file, 2, 2);         // bytes a sample frame
  PutLittleEndian(file, 16, 2);        // bits a sample
  std::fwrite("data", 1, 4, file);
  PutLittleEndian(file, dataBytes, 4);
}

void CloseWav() {
  if (!Wav) return;
  const uint64_t bytes = WavSamples * 2;
  errno = 0;
  if (std::fseek(Wav, 0, SEEK_SET) != 0) return LoseWav();
  WriteWavHeader(Wav, Rate, bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<uint32_t>(bytes));
  Wav = nullptr;
  if (!CommitWorkFile(WavFile)) ReportOutputLost("PC_AUDIO", Settings.audio, errno);
}

// When output sample n sounds: n / Rate seconds, rounded down to the nanosecond.
VirtualTime SampleTime(uint64_t n) { return n / Rate * Seconds + n % Rate * Seconds / Rate; }

// The number of output samples that sound before `t`: n with SampleTime(n) < t.
uint64_t SamplesBefore(VirtualTime t) {
  return t / Seconds * Rate + (t % Seconds * Rate + Seconds - 1) / Seconds;
}

void MixerEventDue(VirtualTime due) {
  MixUpTo(due);
  ScheduleEvent(due + MixInterval, MixerEventDue);
}

int16_t ToSample(float value) {
  if (value > 1.0f) value = 1.0f;
  if (value < -1.0f) value = -1.0f;
  return static_cast<int16_t>(value * 32767.0f);
}
}  // namespace

uint32_t MixerRate() { return Rate; }

void MixUpTo(VirtualTime t) {
  if (Rate == 0) return;
  const uint64_t target = SamplesBefore(t);
  if (target <= RenderedSamples) return;
  // The speaker's state as it is now holds for the whole stretch since the last render.
  const double frequency = SpeakerOn() ? SpeakerFrequency() : 0.0;
  const bool speakerSounds = frequency > 0.0 && frequency < Rate / 2.0;
  const double step = speakerSounds ? frequency / Rate : 0.0;
  Buffer.clear();
  for (uint64_t n = RenderedSamples; n < target; ++n) {
    float value = VoiceLevel * VoiceSampleAt(SampleTime(n));
    if (speakerSounds) {
      value += SpeakerPhase < 0.5 ? SpeakerLevel : -SpeakerLevel;
      SpeakerPhase += step;
      if (SpeakerPhase >= 1.0) SpeakerPhase -= 1.0;
    }
    Buffer.push_back(ToSample(value));
  }
  RenderedSamples = target;
  if (Host.audioRate > 0 && Host.AudioSamples) Host.AudioSamples(Buffer.data(), Buffer.size());
  if (Wav) {
    errno = 0;
    for (int16_t sample : Buffer) PutLittleEndian(Wav, static_cast<uint16_t>(sample), 2);
    WavSamples += Buffer.size();
    if (std::ferror(Wav)) LoseWav();
  }
}

void ResetMixer() {
  CloseWav();
  Rate = Host.audioRate > 0 ? Host.audioRate : (Settings.audio.empty() ? 0 : MixerWavRate);
  RenderedSamples = 0;
  SpeakerPhase = 0.0;
  WavSamples = 0;
  if (!Settings.audio.empty()) {
    if (!OpenWorkFile(Settings.audio, WavFile)) {
      std::fprintf(stderr, "PC_AUDIO: cannot write %s: %s\n", ShownValue(Settings.audio).c_str(),
                   WorkFileReason(errno));
      std::exit(125);
    }
    Wav = WavFile.stream;
    WriteWavHeader(Wav, Rate, 0);
  }
  if (Rate > 0) ScheduleEvent(MixInterval, MixerEventDue);
}

void StopMixer() {
  MixUpTo(MachineTime());
  CloseWav();
  Rate = 0;
}
