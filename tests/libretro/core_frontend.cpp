/*
 * Stands in for a libretro frontend inside the test process and starts the headless game as a
 * child process for comparison. The libretro callbacks are plain functions with no context
 * argument, so what they see and what they answer lives in the one global Front. A test fills
 * Front, then calls OpenCore, StartCore, RunCoreTo and CloseCore in that order; each run comes
 * back through Environment, InputPoll and FilmShown. KeysByFrame turns a recording into both forms
 * of the same input: keys by run for the core and a script for RunHeadless.
 */
#include "tests/libretro/core_frontend.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "hosts/common/film.h"
#include "hosts/libretro/core_film.h"

FrontendState Front;

namespace {
// Points into the loaded core, so it is good only while that library is open; OpenCore clears it
// before the next core registers its own.
retro_keyboard_event_t Keyboard = nullptr;

// Longer lines are cut to 1023 characters. A newline the core ends its line with is kept, which
// tells a logged line from a message in Front.log.
void RETRO_CALLCONV Log(retro_log_level, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  Front.log.push_back(line);
}

// The number is the core's own, not a count kept here, so loading a state can move lastFrame to
// the frame it was saved at.
void FilmShown(const Frame& frame) {
  Front.lastFrame = frame.number;
  FilmFrame(frame);
}

bool RETRO_CALLCONV Environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      Front.noGameSupported = *static_cast<const bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
      *static_cast<const char**>(data) = Front.saveFolder.empty() ? nullptr : Front.saveFolder.c_str();
      return !Front.saveFolder.empty();
    // The core gets a pointer into Front.options, so that entry must stay unchanged for as long as
    // the core may read the value.
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* variable = static_cast<retro_variable*>(data);
      auto found = Front.options.find(variable->key);
      if (found == Front.options.end()) return false;
      variable->value = found->second.c_str();
      return true;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = Log;
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      Keyboard = static_cast<const retro_keyboard_callback*>(data)->callback;
      return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
      Front.log.push_back(static_cast<const retro_message*>(data)->msg);
      return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
      Front.shutdown = true;
      return true;
    case CoreFilmEnvironment:
      *static_cast<CoreFilmSink*>(data) = FilmShown;
      return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      return true;
    default:
      return false;
  }
}

// In libretro a null picture means the last one is shown again: it is not counted, but its size is
// still taken.
void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t) {
  if (data) ++Front.pictures;
  Front.width = width;
  Front.height = height;
}

size_t RETRO_CALLCONV AudioBatch(const int16_t*, size_t frames) {
  Front.samples += frames;
  return frames;
}

// Counting comes before the lookup, so the first poll is run 1 and keys under 0 would never be
// given. The run number holds as long as the core polls once in each run.
void RETRO_CALLCONV InputPoll() {
  ++Front.runs;
  auto found = Front.keysByRun.find(Front.runs);
  if (found == Front.keysByRun.end() || Keyboard == nullptr) return;
  for (const CoreKeyPress& press : found->second) Keyboard(press.down, press.keycode, 0, 0);
}

// Bit id of padButtons answers for button id: with padButtons 9 (binary 1001), ids 0 and 3 give 1
// and the others 0.
int16_t RETRO_CALLCONV InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD || id >= 16) return 0;
  return (Front.padButtons >> id) & 1;
}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}
}  // namespace

int RunHeadless(const std::string& folder, const std::string& script, const std::string& film,
                const std::string& record, double* cpuSeconds, const std::string& factor) {
  // Output still buffered here would be copied by fork and written a second time when the child
  // reopens stdout.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("PC_HOST", "headless", 1);
    setenv("PC_SCRIPT", script.c_str(), 1);
    setenv("PC_CAPTURE", folder.c_str(), 1);
    setenv("PC_FILM", film.c_str(), 1);
    setenv("PC_JOURNAL", "off", 1);  // a film of keys given, nothing to resume: no journal in the user's store
    if (record.empty()) unsetenv("PC_RECORD");
    else setenv("PC_RECORD", record.c_str(), 1);
    // The child inherits the test's environment, and KeysByFrame sets PC_CLOCK in it; left there,
    // such values would reach the headless game too.
    for (const char* unset : {"PC_CPU", "PC_HEAP", "PC_VIDEO", "PC_SOUNDBLASTER", "PC_CLOCK", "PC_TIMEOUT",
                              "PC_REALTIME", "PC_FILMSNAP", "PC_AUDIO", "PC_SPEED"})
      unsetenv(unset);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
    const std::string game = std::string(ZANBREL_BINARY_DIR) + "/Zanbrel";
    if (factor.empty()) execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
    else execl(game.c_str(), game.c_str(), factor.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; the caller sees 127, as for a folder that cannot be entered.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child alone, not the sum over all children. A failed fork or a
  // child ended by a signal makes the result -1.
  const bool ended = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status);
  if (cpuSeconds)
    *cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return ended ? WEXITSTATUS(status) : -1;
}

namespace {
// 0 is no key: KeysByFrame takes it as the refusal of a name.
unsigned RetroKeyNamed(const std::string& name) {
  if (name == "Enter") return RETROK_RETURN;
  if (name == "Escape") return RETROK_ESCAPE;
  if (name == "Up") return RETROK_UP;
  if (name == "Down") return RETROK_DOWN;
  if (name == "Left") return RETROK_LEFT;
  if (name == "Right") return RETROK_RIGHT;
  if (name == "Space") return RETROK_SPACE;
  return 0;
}

}  // namespace

bool KeysByFrame(const std::string& recording, std::map<uint64_t, std::vector<CoreKeyPress>>& keys,
                 std::string& script, std::string& error) {
  std::istringstream lines(recording);
  std::string line;
  VirtualTime now = 0, last = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command, value;
    words >> command >> value;
    if (command.empty() || command[0] == '#') continue;
    if (command == "clock") {
      script += line + "\n";
      setenv("PC_CLOCK", value.c_str(), 1);  // the core's clock at power-on
    } else if (command == "wait") {
      // Times are kept in nanoseconds: "70ns" adds 70, "20ms" adds 20000000 and a bare "0.5",
      // taken as seconds, adds 500000000.
      const double number = std::atof(value.c_str());
      const bool ns = value.size() > 2 && value.compare(value.size() - 2, 2, "ns") == 0;
      const bool ms = !ns && value.size() > 2 && value.compare(value.size() - 2, 2, "ms") == 0;
      now += static_cast<VirtualTime>(ns ? number : ms ? number * 1e6 : number * 1e9);
    } else if (command == "down" || command == "up") {
      const unsigned code = RetroKeyNamed(value);
      if (code == 0) {
        error = "no key of the frontend for " + value;
        return false;
      }
      // Rounds up to the frame's end: were the period 10, a key at 21 would give (21 + 9) / 10 = 3
      // and move to 30, while one at exactly 20 stays in frame 2. A key at time 0 goes to frame 1,
      // since there is no run 0.
      uint64_t frame = (now + FramePeriod - 1) / FramePeriod;
      if (frame < 1) frame = 1;
      const VirtualTime at = frame * FramePeriod < last ? last : frame * FramePeriod;
      // Waits are differences between the moved times, so keys of one frame follow each other with
      // no wait, in the recording's order.
      if (at > last) script += "wait " + std::to_string(at - last) + "ns\n";
      last = at;
      script += line + "\n";
      keys[at / FramePeriod].push_back({code, command == "down"});
    } else {
      error = "a recording holds no line " + line;
      return false;
    }
  }
  return true;
}

std::string CorePath() { return std::string(ZANBREL_BINARY_DIR) + "/zanbrel_libretro.so"; }

bool OpenCore(CoreFrontend& core, std::string& error) {
  // Forgets any handle held before, so a core still open must go through CloseCore first.
  core = CoreFrontend{};
  core.library = dlopen(CorePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!core.library) {
    error = dlerror();
    return false;
  }
  void* l = core.library;
  const bool found = Find(l, "retro_init", core.init) && Find(l, "retro_deinit", core.deinit) &&
                     Find(l, "retro_set_environment", core.setEnvironment) &&
                     Find(l, "retro_set_video_refresh", core.setVideo) &&
                     Find(l, "retro_set_audio_sample_batch", core.setAudioBatch) &&
                     Find(l, "retro_set_input_poll", core.setInputPoll) &&
                     Find(l, "retro_set_input_state", core.setInputState) &&
                     Find(l, "retro_load_game", core.loadGame) && Find(l, "retro_unload_game", core.unloadGame) &&
                     Find(l, "retro_run", core.run) && Find(l, "retro_reset", core.reset) &&
                     Find(l, "retro_serialize_size", core.serializeSize) &&
                     Find(l, "retro_serialize", core.serialize) && Find(l, "retro_unserialize", core.unserialize) &&
                     Find(l, "retro_get_system_av_info", core.getAvInfo);
  if (!found) {
    error = "the core lacks a function of the libretro interface";
    return false;
  }
  // From here only the counters of a run start anew; options, keys, save folder and log stay as
  // the test set them before the call.
  Keyboard = nullptr;
  Front.runs = 0;
  Front.lastFrame = 0;
  Front.shutdown = false;
  // libretro wants the environment callback before retro_init, as a core may ask for its folders,
  // options and log from there on.
  core.setEnvironment(Environment);
  core.setVideo(Video);
  core.setAudioBatch(AudioBatch);
  core.setInputPoll(InputPoll);
  core.setInputState(InputState);
  core.init();
  return true;
}

bool StartCore(CoreFrontend& core) {
  // The film starts before the game is loaded, so that no frame can come ahead of it.
  StartFilm(true);
  return core.loadGame(nullptr);
}

bool CloseCore(CoreFrontend& core) {
  if (!core.library) return true;
  core.unloadGame();
  core.deinit();
  dlclose(core.library);
  core.library = nullptr;
  // RTLD_NOLOAD loads nothing and gives a handle only if the library is still in the process. That
  // handle counts as one more reference, so it is closed again.
  void* still = dlopen(CorePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) dlclose(still);
  return still == nullptr;
}

void RunCoreTo(CoreFrontend& core, uint64_t frame, uint64_t most) {
  // A run need not show a new frame, so the count of runs bounds the loop. Nothing is returned:
  // callers check Front.lastFrame to learn whether the frame was reached.
  for (uint64_t i = 0; i < most && Front.lastFrame < frame && !Front.shutdown; ++i) core.run();
}
