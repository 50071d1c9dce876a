// The SDL host's sound: one audio device at its own rate, fed from the machine's mixer through
// SDL's queue with about 20 ms of sound waiting. Without a sound device the game plays
// silently, with one line to say so. The device sleeps (is closed) from the start until the
// first sound, and again once it has played out and nothing but silence has come for a few
// seconds: an open device wakes about a hundred times a second, silent or not. SDL's sound
// system itself starts at the first sound too, not on the way to the window's first picture:
// the mixer renders at WantedRate from the start, and SDL converts where the device's own rate
// is another. The player's volume (PC_VOLUME, the settings file) scales what goes to the
// device, never the PC's own sound: captures and the WAV file of PC_AUDIO stay as the PC made it.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hosts/common/host_settings.h"
#include "hosts/sdl/sdl_audio.h"

namespace {

constexpr int WantedRate = 48000;
constexpr uint32_t DrainLimitMilliseconds = 250;
constexpr uint32_t SleepAfterSilenceSeconds = 5;

bool SoundOn = false;             // sound goes to the device (none has failed so far)
bool SoundSystemStarted = false;  // SDL's audio subsystem, started at the first sound
bool SayWhenSilent = true;        // a failure to play is told in one line
int Volume = 100;                 // percent of the PC's sound that the device plays
SDL_AudioDeviceID AudioDevice = 0;  // 0 while the device sleeps
bool AudioPaused = false;         // the window paused the PC
uint32_t AudioRate = 0;
std::vector<int16_t> AudioSilence;
// The samples the mixer gave since the last flush: the PC runs a frame at a time, so they are
// handed to SDL's queue once a burst, before the host sleeps, not once a millisecond.
std::vector<int16_t> Gathered;
// The device ran dry and no sound has come since: silence is not queued (the device plays
// silence by itself), so the first sound after it starts a cushion after it came, however much
// silence the PC caught up on in one go after sleeping through a key wait.
bool Dry = true;
// Samples of silence since the last sound.
size_t SilentSamples = 0;

SDL_AudioDeviceID OpenAudioDevice(int rate) {
  SDL_AudioSpec wanted{}, obtained{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

void SleepAudioDevice() {
  if (AudioDevice != 0) SDL_CloseAudioDevice(AudioDevice);
  AudioDevice = 0;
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

void StopSoundSystem() {
  SleepAudioDevice();
  if (SoundSystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SoundSystemStarted = false;
}

// No device to play on: the game goes on silently, with one line to say so.
void GiveUpSound() {
  StopSoundSystem();
  SoundOn = false;
  if (SayWhenSilent) std::fprintf(stderr, "No sound device: the game plays silently.\n");
}

// SDL's sound system, started once; false (the game silent from then on, with one line to say
// so) when it cannot start.
bool StartSoundSystem() {
  if (SoundSystemStarted) return true;
  QuietSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (SayWhenSilent) std::fprintf(stderr, "No sound: %s. The game plays silently.\n", SDL_GetError());
    SoundOn = false;
    return false;
  }
  SoundSystemStarted = true;
  return true;
}

// Opens the device at the rate the mixer renders at (SDL converts if it must), starting SDL's
// sound system the first time. No device, or one gone meanwhile, leaves the game silent from
// then on, with one line to say so.
bool WakeAudioDevice() {
  if (!StartSoundSystem()) return false;
  AudioDevice = OpenAudioDevice(static_cast<int>(AudioRate));
  if (AudioDevice == 0) {
    GiveUpSound();
    return false;
  }
  Dry = true;
  if (!AudioPaused) SDL_PauseAudioDevice(AudioDevice, 0);
  return true;
}

void GatherAudioSamples(const int16_t* samples, size_t count) {
  if (!SoundOn || Volume == 0) return;  // at no volume the device sleeps on
  if (Volume == 100) {
    Gathered.insert(Gathered.end(), samples, samples + count);
  } else {
    for (size_t i = 0; i < count; ++i) Gathered.push_back(static_cast<int16_t>(samples[i] * Volume / 100));
  }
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

}  // namespace

void OpenSdlAudio(HostInterface& host, bool sayWhenSilent) {
  SayWhenSilent = sayWhenSilent;
  Volume = HostSettings.volume;
  SoundOn = true;
  AudioPaused = false;
  AudioRate = WantedRate;
  Gathered.clear();
  AudioSilence.assign(AudioRate / 50, 0);
  Dry = true;
  SilentSamples = 0;
  host.audioRate = AudioRate;
  host.AudioSamples = GatherAudioSamples;
}

void FlushSdlAudio() {
  if (!SoundOn || Gathered.empty()) return;
  const auto lastSound = std::find_if(Gathered.rbegin(), Gathered.rend(), [](int16_t sample) { return sample != 0; });
  const size_t silentTail = static_cast<size_t>(lastSound - Gathered.rbegin());
  const bool sounded = silentTail < Gathered.size();
  SilentSamples = sounded ? silentTail : SilentSamples + silentTail;
  if (AudioDevice != 0 || (sounded && WakeAudioDevice())) QueueAudioSamples(Gathered.data(), Gathered.size());
  Gathered.clear();
  if (AudioDevice != 0 && SilentSamples >= SleepAfterSilenceSeconds * AudioRate &&
      SDL_GetQueuedAudioSize(AudioDevice) == 0)
    SleepAudioDevice();
}

int ChangeSdlVolume(int change) {
  Volume = std::clamp(Volume + change, 0, 100);
  return Volume;
}

int SdlVolume() { return Volume; }

size_t SdlAudioQueued() { return AudioDevice == 0 ? 0 : SDL_GetQueuedAudioSize(AudioDevice) / sizeof(int16_t); }

bool SdlAudioAwake() { return AudioDevice != 0; }

void PauseSdlAudio(bool paused) {
  AudioPaused = paused;
  Gathered.clear();
  if (AudioDevice == 0) return;
  if (paused) SDL_ClearQueuedAudio(AudioDevice);
  SDL_PauseAudioDevice(AudioDevice, paused ? 1 : 0);
}

void CloseSdlAudio() {
  if (!SoundOn) return;
  FlushSdlAudio();
  // Let the last sound finish playing (a short effect at the end of the program).
  uint32_t waited = 0;
  while (AudioDevice != 0 && SDL_GetQueuedAudioSize(AudioDevice) > 0 && waited < DrainLimitMilliseconds) {
    SDL_Delay(5);
    waited += 5;
  }
  StopSoundSystem();
  SoundOn = false;
}
