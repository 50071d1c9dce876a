// The SDL host's sound: one audio device at its own rate, fed from the machine's mixer through
// SDL's queue with about 20 ms of sound waiting. Without a sound device the game plays
// silently, with one line to say so.
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "hosts/sdl/sdl_host.h"

namespace {

constexpr int WantedRate = 48000;
constexpr uint32_t DrainLimitMilliseconds = 250;

SDL_AudioDeviceID AudioDevice = 0;
uint32_t AudioRate = 0;
std::vector<int16_t> AudioSilence;
// The samples the mixer gave since the last flush: the PC runs a frame at a time, so they are
// handed to SDL's queue once a burst, before the host sleeps, not once a millisecond.
std::vector<int16_t> Gathered;
// The device ran dry and no sound has come since: silence is not queued (the device plays
// silence by itself), so the first sound after it starts a cushion after it came, however much
// silence the PC caught up on in one go after sleeping through a key wait.
bool Dry = true;

void GatherAudioSamples(const int16_t* samples, size_t count) {
  if (AudioDevice == 0) return;
  Gathered.insert(Gathered.end(), samples, samples + count);
  if (Gathered.size() >= AudioRate / 50) FlushSdlAudio();  // 20 ms: a PC running behind
}

void QueueAudioSamples(const int16_t* samples, size_t count) {
  const size_t cushion = AudioRate / 50;  // 20 ms
  size_t queued = SDL_GetQueuedAudioSize(AudioDevice) / sizeof(int16_t);
  Dry = Dry || queued == 0;
  if (Dry) {  // the silence before the first sound
    while (count > 0 && *samples == 0) {
      ++samples;
      --count;
    }
    if (count == 0) return;
  }
  Dry = false;
  if (queued == 0) {
    // At the start and after the device ran dry, rebuild the cushion first.
    SDL_QueueAudio(AudioDevice, AudioSilence.data(), cushion * sizeof(int16_t));
    queued = cushion;
  }
  // The device's clock and the wall clock drift apart slowly: never let more than three
  // cushions pile up, so the delay stays short.
  size_t room = 3 * cushion > queued ? 3 * cushion - queued : 0;
  size_t taken = count < room ? count : room;
  if (taken > 0) SDL_QueueAudio(AudioDevice, samples, taken * sizeof(int16_t));
}

// The sound library that SDL loads on Linux writes a screenful of its own errors to the
// terminal when the machine has no sound card. It is the same library once loaded, so a
// handler that keeps quiet, set before SDL loads it, silences it for the whole run.
using SoundLibraryErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) return;  // SDL will not find it either
  using SetHandler = int (*)(SoundLibraryErrorHandler);
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(IgnoreSoundLibraryError);
  // The library stays loaded, with the handler, for SDL.
}

}  // namespace

bool OpenSdlAudio(HostInterface& host) {
  QuietSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "No sound: %s. The game plays silently.\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = WantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (AudioDevice == 0 || obtained.freq <= 0) {
    if (AudioDevice != 0) SDL_CloseAudioDevice(AudioDevice);
    std::fprintf(stderr, "No sound device: the game plays silently.\n");
    AudioDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  AudioRate = static_cast<uint32_t>(obtained.freq);
  AudioSilence.assign(AudioRate / 50, 0);
  Dry = true;
  host.audioRate = AudioRate;
  host.AudioSamples = GatherAudioSamples;
  SDL_PauseAudioDevice(AudioDevice, 0);
  return true;
}

void FlushSdlAudio() {
  if (AudioDevice != 0 && !Gathered.empty()) QueueAudioSamples(Gathered.data(), Gathered.size());
  Gathered.clear();
}

size_t SdlAudioQueued() { return AudioDevice == 0 ? 0 : SDL_GetQueuedAudioSize(AudioDevice) / sizeof(int16_t); }

void PauseSdlAudio(bool paused) {
  if (AudioDevice == 0) return;
  Gathered.clear();
  if (paused) SDL_ClearQueuedAudio(AudioDevice);
  SDL_PauseAudioDevice(AudioDevice, paused ? 1 : 0);
}

void CloseSdlAudio() {
  if (AudioDevice == 0) return;
  FlushSdlAudio();
  // Let the last sound finish playing (a short effect at the end of the program).
  uint32_t waited = 0;
  while (SDL_GetQueuedAudioSize(AudioDevice) > 0 && waited < DrainLimitMilliseconds) {
    SDL_Delay(5);
    waited += 5;
  }
  SDL_CloseAudioDevice(AudioDevice);
  AudioDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
