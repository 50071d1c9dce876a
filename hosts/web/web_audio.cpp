// The PC's sound through Web Audio, at the page's own rate: the mixer's samples go out in
// pieces of 20 ms, each scheduled right after the one before, about 40 ms ahead of what plays.
// Browsers start sound only after the person has done something on the page: the first key or
// click resumes it, and what the PC plays before that is dropped.
#include <emscripten.h>

#include <vector>

#include "hosts/web/web_host.h"

namespace {
std::vector<int16_t> Piece;
size_t PieceLength = 0;

EM_JS(int, OpenPageAudio, (), {
  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextType) return 0;
  const context = new AudioContextType();
  const resume = () => { if (context.state == 'suspended') context.resume(); };
  window.addEventListener('keydown', resume);
  window.addEventListener('pointerdown', resume);
  Module.audio = {context: context, next: 0, close: () => {
    window.removeEventListener('keydown', resume);
    window.removeEventListener('pointerdown', resume);
    context.close();
  }};
  return context.sampleRate;
});

EM_JS(void, ClosePageAudio, (), { if (Module.audio) Module.audio.close(); });

EM_JS(void, PlayPagePiece, (const int16_t* samples, int count), {
  const audio = Module.audio;
  const context = audio.context;
  if (context.state != 'running') return;  // not yet allowed, or closed
  const lead = 0.04, most = 0.12;  // seconds of sound waiting: the aim and the limit
  const now = context.currentTime;
  if (audio.next < now + lead / 2) audio.next = now + lead;
  if (audio.next > now + most) return;  // the page's clock ran slow: drop, keep the delay short
  const buffer = context.createBuffer(1, count, context.sampleRate);
  const channel = buffer.getChannelData(0);
  let loudest = 0;
  for (let i = 0; i < count; ++i) {
    channel[i] = HEAP16[(samples >> 1) + i] / 32768;
    loudest = Math.max(loudest, Math.abs(channel[i]));
  }
  // What the page's benchmark reports of the sound: seconds played, and seconds not silent.
  if (Module.pageTimes) {
    Module.pageTimes.soundSeconds += count / context.sampleRate;
    if (loudest > 0) Module.pageTimes.soundHeard += count / context.sampleRate;
  }
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  source.start(audio.next);
  audio.next += count / context.sampleRate;
});

void TakeSamples(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Piece.push_back(samples[i]);
    if (Piece.size() >= PieceLength) {
      PlayPagePiece(Piece.data(), static_cast<int>(Piece.size()));
      Piece.clear();
    }
  }
}
}  // namespace

void OpenWebAudio(HostInterface& host) {
  const int rate = OpenPageAudio();
  if (rate <= 0) return;
  host.audioRate = static_cast<uint32_t>(rate);
  host.AudioSamples = TakeSamples;
  PieceLength = static_cast<size_t>(rate) / 50;
  Piece.reserve(PieceLength);
}

void CloseWebAudio() {
  if (PieceLength > 0) ClosePageAudio();
}
