#include "tests/libretro/core_frontend.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "hosts/common/film.h"
#include "hosts/libretro/core_film.h"

FrontendState Front;

namespace {
retro_keyboard_event_t Keyboard = nullptr;

void RETRO_CALLCONV Log(retro_log_level, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  Front.log.push_back(line);
}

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

void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t) {
  if (data) ++Front.pictures;
  Front.width = width;
  Front.height = height;
}

size_t RETRO_CALLCONV AudioBatch(const int16_t*, size_t frames) {
  Front.samples += frames;
  return frames;
}

void RETRO_CALLCONV InputPoll() {
  ++Front.runs;
  auto found = Front.keysByRun.find(Front.runs);
  if (found == Front.keysByRun.end() || Keyboard == nullptr) return;
  for (const CoreKeyPress& press : found->second) Keyboard(press.down, press.keycode, 0, 0);
}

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

std::string CorePath() { return std::string(ZANBREL_BINARY_DIR) + "/zanbrel_libretro.so"; }

bool OpenCore(CoreFrontend& core, std::string& error) {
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
  Keyboard = nullptr;
  Front.runs = 0;
  Front.lastFrame = 0;
  Front.shutdown = false;
  core.setEnvironment(Environment);
  core.setVideo(Video);
  core.setAudioBatch(AudioBatch);
  core.setInputPoll(InputPoll);
  core.setInputState(InputState);
  core.init();
  return true;
}

bool StartCore(CoreFrontend& core) {
  StartFilm(true);
  return core.loadGame(nullptr);
}

bool CloseCore(CoreFrontend& core) {
  if (!core.library) return true;
  core.unloadGame();
  core.deinit();
  dlclose(core.library);
  core.library = nullptr;
  void* still = dlopen(CorePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) dlclose(still);
  return still == nullptr;
}

void RunCoreTo(CoreFrontend& core, uint64_t frame, uint64_t most) {
  for (uint64_t i = 0; i < most && Front.lastFrame < frame && !Front.shutdown; ++i) core.run();
}
