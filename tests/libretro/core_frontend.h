// A small libretro frontend of the tests' own: opens the core with dlopen (afresh each time),
// answers its environment calls with a save folder and options of the test's, gives it keys a
// frame at a time through its keyboard callback, and keeps the film of every frame it shows
// (hosts/common/film.h, through the core's private film call).
#pragma once
#include <libretro.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CoreKeyPress {
  unsigned keycode = 0;  // RETROK_*
  bool down = false;
};

struct CoreFrontend {
  void* library = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*setEnvironment)(retro_environment_t) = nullptr;
  void (*setVideo)(retro_video_refresh_t) = nullptr;
  void (*setAudioBatch)(retro_audio_sample_batch_t) = nullptr;
  void (*setInputPoll)(retro_input_poll_t) = nullptr;
  void (*setInputState)(retro_input_state_t) = nullptr;
  bool (*loadGame)(const retro_game_info*) = nullptr;
  void (*unloadGame)() = nullptr;
  void (*run)() = nullptr;
  void (*reset)() = nullptr;
  size_t (*serializeSize)() = nullptr;
  bool (*serialize)(void*, size_t) = nullptr;
  bool (*unserialize)(const void*, size_t) = nullptr;
  void (*getAvInfo)(retro_system_av_info*) = nullptr;
};

// What the frontend saw and gives; one frontend at a time.
struct FrontendState {
  std::string saveFolder;
  std::map<std::string, std::string> options;
  std::map<uint64_t, std::vector<CoreKeyPress>> keysByRun;  // run number (from 1): keys given then
  uint16_t padButtons = 0;                                    // RetroPad buttons held (bit per id)
  uint64_t runs = 0;
  uint64_t lastFrame = 0;       // number of the last frame filmed
  uint64_t pictures = 0;        // pictures handed over
  unsigned width = 0, height = 0;
  uint64_t samples = 0;
  bool shutdown = false;
  bool noGameSupported = false;
  std::vector<std::string> log;  // what the core logged, and its messages
};
extern FrontendState Front;

// Opens the core (false with the reason) and starts it with no content.
bool OpenCore(CoreFrontend& core, std::string& error);
bool StartCore(CoreFrontend& core);
// Unloads and closes it; true when the library really left the process.
bool CloseCore(CoreFrontend& core);
// Runs the core until it has filmed frame `frame` (or `most` runs have passed).
void RunCoreTo(CoreFrontend& core, uint64_t frame, uint64_t most = 1000000);
std::string CorePath();

// The headless game (the build's Zanbrel) run in `folder` with the script, writing its film and,
// when `record` names one, its recording; the CPU time it took goes to `cpuSeconds` when given,
// and `factor`, when not empty, is the game's command line. Returns its exit status.
int RunHeadless(const std::string& folder, const std::string& script, const std::string& film,
                const std::string& record, double* cpuSeconds = nullptr, const std::string& factor = "");
// A recording's keys at the frames they fall in: the keys given in each run of the core (the run
// after frame j gives the keys of times after frame j-1 up to frame j), and the same keys as a
// script at the frames' times; the recording's clock becomes the core's (PC_CLOCK). False with
// the reason on a line it cannot take.
bool KeysByFrame(const std::string& recording, std::map<uint64_t, std::vector<CoreKeyPress>>& keys,
                 std::string& script, std::string& error);
