#include "machine/hardware/mixer.h"

#include <vector>

#include "machine/hardware/events.h"
#include "machine/internal.h"
#include "machine/hardware/pit.h"
#include "machine/hardware/soundblaster.h"

namespace {
constexpr float VoiceLevel = 0.8f;
constexpr float SpeakerLevel = 0.3f;

uint32_t Rate = 0;
uint64_t RenderedSamples = 0;  // output samples rendered since power-on
double SpeakerPhase = 0.0;     // 0 to 1 over one period of the speaker's square wave
std::vector<int16_t> Buffer;

// When output sample n sounds: n / Rate seconds, rounded down to the nanosecond.
VirtualTime SampleTime(uint64_t n) { return n / Rate * Seconds + n % Rate * Seconds / Rate; }

// The number of output samples that sound before `t`: n with SampleTime(n) < t.
uint64_t SamplesBefore(VirtualTime t) {
  return t / Seconds * Rate + (t % Seconds * Rate + Seconds - 1) / Seconds;
}

// Nothing sounds: a mix renders silence.
bool MixingSilence() { return !VoicePlaying() && !SpeakerOn(); }

void MixerEventDue(VirtualTime due) {
  MixUpTo(due);
  ScheduleEvent(due + MixInterval, MixerEventDue, MixingSilence);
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
  if (!speakerSounds && !VoiceSoundsBetween(SampleTime(RenderedSamples), t)) {
    Buffer.assign(target - RenderedSamples, 0);  // silence: every sample would mix to 0
  } else {
    for (uint64_t n = RenderedSamples; n < target; ++n) {
      float value = VoiceLevel * VoiceSampleAt(SampleTime(n));
      if (speakerSounds) {
        value += SpeakerPhase < 0.5 ? SpeakerLevel : -SpeakerLevel;
        SpeakerPhase += step;
        if (SpeakerPhase >= 1.0) SpeakerPhase -= 1.0;
      }
      Buffer.push_back(ToSample(value));
    }
  }
  RenderedSamples = target;
  if (Host.AudioSamples) Host.AudioSamples(Buffer.data(), Buffer.size());
}

void ResetMixer() {
  Rate = Host.audioRate;
  RenderedSamples = 0;
  SpeakerPhase = 0.0;
  if (Rate > 0) ScheduleEvent(MixInterval, MixerEventDue, MixingSilence);
}

void StopMixer() {
  MixUpTo(MachineTime());
  Rate = 0;
}
