// The PC's sound through Web Audio, at the page's own rate. The mixer's samples of a slice go
// at the slice's end to an AudioWorklet (the page's sound_worklet.js), which plays them from a
// ring in the audio thread; where the page has no AudioWorklet (a page served over plain http
// from another computer) each slice's samples are scheduled as a buffer of their own, right
// after the one before. Browsers start sound only after the person has done something on the
// page: the first key, click or touch resumes it, and what the PC plays before that is
// dropped. Through silence the sound device sleeps: after a second of silence none is sent,
// after five the context is suspended, and the first sound wakes it again.
#include <emscripten.h>

#include <vector>

#include "hosts/web/web_host.h"

namespace {
constexpr double SilenceSent = 1.0;       // seconds of silence still sent after a sound
constexpr double SilenceBeforeSleep = 5.0;  // seconds of silence before the context sleeps

std::vector<int16_t> Samples;  // the slice's sound so far
uint32_t Rate = 0;
double SilentFor = SilenceBeforeSleep;  // seconds of silence since the last sound

// The context the page made for this program while it loaded (the browser's first takes long
// to set up), else one made now.
EM_JS(int, OpenPageAudio, (), {
  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  const made = Module.audioContext;
  Module.audioContext = null;
  if (!made && !AudioContextType) return 0;
  const context = made || new AudioContextType();
  const audio = Module.audio = {context: context, next: 0, node: null, allowed: false, paused: false};
  const times = Module.pageTimes || {};
  const showState = () => { times.audioState = context.state; };
  context.onstatechange = showState;
  showState();
  // The person's first key, click or touch allows the sound.
  const allow = () => {
    audio.allowed = true;
    if (context.state == 'suspended' && !audio.paused) context.resume().catch(() => {});
  };
  const gestures = ['keydown', 'pointerdown', 'touchend'];
  for (const name of gestures) window.addEventListener(name, allow);
  if (context.audioWorklet && Module.soundWorklet) {
    context.audioWorklet.addModule(Module.soundWorklet).then(() => {
      audio.node = new AudioWorkletNode(context, 'pc-sound', {numberOfInputs: 0, outputChannelCount: [1]});
      audio.node.connect(context.destination);
    }).catch((problem) => { console.warn('no sound worklet: ' + problem); audio.worklet = false; });
    audio.worklet = true;
  }
  audio.close = () => {
    for (const name of gestures) window.removeEventListener(name, allow);
    context.close().catch(() => {});
  };
  return context.sampleRate;
});

EM_JS(void, ClosePageAudio, (), { if (Module.audio) Module.audio.close(); });

// Whether the context should run (a sound, or silence not yet long): it is woken or put to
// sleep accordingly, once sound is allowed and the PC is not paused.
EM_JS(void, WakePageAudio, (int awake), {
  const audio = Module.audio;
  if (!audio.allowed || audio.paused) return;
  const state = audio.context.state;
  if (awake && state == 'suspended') audio.context.resume().catch(() => {});
  if (!awake && state == 'running') audio.context.suspend().catch(() => {});
});

EM_JS(void, PausePageAudio, (int paused), {
  const audio = Module.audio;
  audio.paused = paused != 0;
  if (!paused) return;
  if (audio.node) audio.node.port.postMessage('clear');
  audio.next = 0;
  if (audio.context.state == 'running') audio.context.suspend().catch(() => {});
});

EM_JS(void, PlayPageSamples, (const int16_t* samples, int count, int loud), {
  const audio = Module.audio;
  const context = audio.context;
  if (!audio.allowed || audio.paused) return;  // not yet allowed: dropped
  const piece = new Float32Array(count);
  const gain = (Module.pageVolume ? Module.pageVolume() : 100) / 100 / 32768;  // the page's volume keys
  let peak = 0;
  for (let i = 0; i < count; ++i) {
    piece[i] = HEAP16[(samples >> 1) + i] * gain;
    peak = Math.max(peak, Math.abs(piece[i]));
  }
  // What the page's benchmark and tests report of the sound: seconds sent, seconds not silent,
  // and the loudest sample played (1 is full scale).
  const times = Module.pageTimes;
  if (times) {
    times.soundSeconds += count / context.sampleRate;
    if (loud) times.soundHeard += count / context.sampleRate;
    times.soundPeak = Math.max(times.soundPeak || 0, peak);
  }
  if (audio.worklet) {
    if (audio.node) audio.node.port.postMessage(piece, [piece.buffer]);
    return;
  }
  const lead = 0.04, most = 0.12;  // seconds of sound waiting: the aim and the limit
  const now = context.currentTime;
  if (audio.next < now + lead / 2) audio.next = now + lead;
  if (audio.next > now + most) return;  // the page's clock ran ahead: drop, keep the delay short
  const buffer = context.createBuffer(1, count, context.sampleRate);
  buffer.copyToChannel(piece, 0);
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  source.start(audio.next);
  audio.next += count / context.sampleRate;
});

void TakeSamples(const int16_t* samples, size_t count) { Samples.insert(Samples.end(), samples, samples + count); }

bool AnySound(const std::vector<int16_t>& samples) {
  for (int16_t sample : samples)
    if (sample != 0) return true;
  return false;
}
}  // namespace

void OpenWebAudio(HostInterface& host) {
  const int rate = OpenPageAudio();
  if (rate <= 0) return;
  Rate = static_cast<uint32_t>(rate);
  host.audioRate = Rate;
  host.AudioSamples = TakeSamples;
  Samples.reserve(Rate / 10);
}

void FlushWebAudio() {
  if (Rate == 0 || Samples.empty()) return;
  const bool loud = AnySound(Samples);
  SilentFor = loud ? 0 : SilentFor + static_cast<double>(Samples.size()) / Rate;
  WakePageAudio(SilentFor < SilenceBeforeSleep ? 1 : 0);
  if (SilentFor < SilenceSent) PlayPageSamples(Samples.data(), static_cast<int>(Samples.size()), loud ? 1 : 0);
  Samples.clear();
}

void PauseWebAudio(bool paused) {
  if (Rate == 0) return;
  Samples.clear();
  PausePageAudio(paused ? 1 : 0);
}

void CloseWebAudio() {
  if (Rate > 0) ClosePageAudio();
}
