// The libretro interface of the core: the frontend (RetroArch) owns the loop and asks for one
// frame at a time. Each retro_run gives the PC the input polled for it, runs it to its next
// frame (core_pc.h) and hands over that frame's picture and sound. No content is needed: the
// core starts the game from the frontend's list of cores, in the player's game folder in the
// frontend's save folder. With no Go.Bat there yet, or when the player asks for it in the core's
// options, the speed utility runs first and the game then starts with the factor it wrote; the
// game speed of the options slows it on top of that factor. The game's end closes the core's
// content; a save state is the run's journal, replayed to its moment on load.
#include <libretro.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/common/game_speed.h"
#include "hosts/common/go_bat.h"
#include "hosts/common/render.h"
#include "hosts/libretro/core_film.h"
#include "hosts/libretro/core_folder.h"
#include "hosts/libretro/core_input.h"
#include "hosts/libretro/core_pc.h"
#include "hosts/libretro/core_state.h"
#include "machine/settings.h"
#include "os/values.h"

namespace {
retro_environment_t Environment = nullptr;
retro_video_refresh_t VideoRefresh = nullptr;
retro_audio_sample_batch_t AudioBatch = nullptr;
retro_input_poll_t InputPoll = nullptr;
retro_input_state_t InputState = nullptr;
retro_log_printf_t LogPrint = nullptr;

constexpr int LargestWidth = TextColumns * 9, LargestHeight = TextRows * 16;  // the VGA's text screen
uint32_t Picture[LargestWidth * LargestHeight];
std::vector<int16_t> Stereo;
std::vector<CoreKey> TurnKeys;
bool Loaded = false;
bool ShutdownAsked = false;
CoreFilmSink FilmSink = nullptr;
uint64_t LastFilmed = 0;
// The game folder's files as the program under way found them at its start (its journal, and
// so a save state, carries them).
std::vector<JournalFile> StartFiles;

void Say(retro_log_level level, const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (LogPrint) LogPrint(level, "%s\n", line);
  else std::fprintf(stderr, "zanbrel: %s\n", line);
}

// A line on the frontend's screen.
void Show(const std::string& text) {
  if (!Environment) return;
  retro_message message{text.c_str(), 240};
  Environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

// ---- Core options ------------------------------------------------------------------------------
// The game speed's description and choices, the steps of game_speed.h ("...; 100|80|67|50").
std::string SpeedOptionText() {
  std::string text = "Game speed at the next start, percent of the factor's pace (slower: more time; Go.Bat stays "
                     "as it is); ";
  for (int i = 0; i < GameSpeedCount; ++i) text += (i ? "|" : "") + std::to_string(GameSpeeds[i].percent);
  return text;
}
const std::string SpeedOption = SpeedOptionText();

const retro_variable CoreOptions[] = {
    {"zanbrel_volume", "Volume (percent); 100|90|80|70|60|50|40|30|20|10|0"},
    {"zanbrel_factor", "Delay factor at the next start, larger plays calmer (Go.Bat: as the speed utility wrote it); "
                       "Go.Bat|none|0.50|0.75|1.00|1.25|1.50|1.75|2.00|2.50|3.00"},
    {"zanbrel_speed", SpeedOption.c_str()},
    {"zanbrel_data", "Game data at the next start (keep: the folder's own files as they are); refresh|keep"},
    {"zanbrel_speedset", "Measure the speed at the next start (the speed utility, then the game); off|on"},
    {nullptr, nullptr},
};

std::string OptionValue(const char* key) {
  retro_variable variable{key, nullptr};
  if (Environment && Environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value) return variable.value;
  return "";
}

int Volume() {
  const std::string value = OptionValue("zanbrel_volume");
  if (value.empty()) return 100;
  const int percent = std::atoi(value.c_str());
  return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

// ---- The run -----------------------------------------------------------------------------------
// The time of day at power-on: PC_CLOCK of the frontend's environment, as for every host of the
// PC (a bad value is said and left aside: it must not end the frontend), else the local time.
uint32_t PowerOnClock() {
  if (const char* clock = std::getenv("PC_CLOCK")) {
    uint32_t hundredths = 0;
    if (ParseClock(clock, hundredths)) return hundredths;
    Say(RETRO_LOG_WARN, "PC_CLOCK: bad value %s (HH:MM:SS.hh): the local time is taken", ShownValue(clock).c_str());
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
}

std::string GoBatFactorInFolder() {
  EnterGameFolder();
  const std::string factor = GoBatGameFactor(ReadGoBat());
  LeaveGameFolder();
  return factor;
}

// The frame the PC stands at goes to the film, once.
void FilmShownFrame() {
  const Frame& frame = CoreShownFrame();
  if (!FilmSink || frame.number == 0 || frame.number == LastFilmed) return;
  LastFilmed = frame.number;
  FilmSink(frame);
}

// A program's start, or with `replay` its journal replayed to its last moment (false, with the
// reason in `why`, when the replay went otherwise).
bool StartPlan(const CorePlan& plan, const Journal* replay, std::string& why) {
  // A replay's run started with the journal's files (the folder's now, but for those it wrote).
  StartFiles = replay ? replay->files : GameFolderFiles();
  LastFilmed = 0;
  const bool started = replay ? ReplayCorePc(plan, *replay, why) : StartCorePc(plan);
  SetPcKeysDown(CoreKeyLog());
  if (started) FilmShownFrame();
  return started;
}

bool StartPlan(const CorePlan& plan) {
  std::string why;
  return StartPlan(plan, nullptr, why);
}

// The game speed of the options on top of the factor the game starts with: the factor at that
// step, said in the frontend's log and on its screen as the native start says it. Go.Bat stays.
void SlowGame(std::string& factor) {
  const GameSpeed* speed = GameSpeedNamed(OptionValue("zanbrel_speed").c_str());
  SlowedStart slowed;
  if (speed == nullptr || !SlowedGameStart(factor, *speed, slowed)) return;
  factor = slowed.factor;
  Say(RETRO_LOG_INFO, "%s", slowed.line.c_str());
  Show(slowed.line);
}

// The game with the factor of the options, or of Go.Bat, at the game speed of the options.
void StartGame() {
  CorePlan plan;
  const std::string chosen = OptionValue("zanbrel_factor");
  plan.factor = chosen.empty() || chosen == "Go.Bat" ? GoBatFactorInFolder() : chosen == "none" ? "" : chosen;
  SlowGame(plan.factor);
  plan.clockHundredths = PowerOnClock();
  StartPlan(plan);
}

// A start: the speed utility first where there is no Go.Bat yet or the player asked for it.
void StartFirstProgram() {
  const std::string factor = OptionValue("zanbrel_factor");
  const bool fromGoBat = factor.empty() || factor == "Go.Bat";
  const bool measure = OptionValue("zanbrel_speedset") == "on" || (fromGoBat && GoBatFactorInFolder().empty());
  if (!measure) {
    StartGame();
    return;
  }
  CorePlan plan;
  plan.program = CoreProgram::Speedset;
  plan.clockHundredths = PowerOnClock();
  StartPlan(plan);
}

// After a program's end: the speed utility hands over to the game, the game's end closes the
// content.
void FollowProgramEnd() {
  if (!CoreProgramEnded()) return;
  if (CoreRunPlan().program == CoreProgram::Speedset) {
    const std::string factor = GoBatFactorInFolder();
    if (!factor.empty()) Show("The speed utility wrote Go.Bat: the game starts with the factor " + factor + ".");
    StartGame();
    return;
  }
  if (!ShutdownAsked && Environment) {
    ShutdownAsked = true;
    Environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
  }
}

// ---- Picture and sound -------------------------------------------------------------------------
void Present() {
  const Frame& frame = CoreShownFrame();
  int width = 0, height = 0;
  FrameSize(frame, width, height);
  // Before the first frame (a program that ended at once) there is nothing to show yet.
  const bool nothing = frame.number == 0 || (frame.mode == FrameMode::Text && frame.font == nullptr);
  if (nothing || width <= 0 || height <= 0 || width > LargestWidth || height > LargestHeight) {
    VideoRefresh(nullptr, GraphicsWidth, GraphicsHeight, 0);
    return;
  }
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = static_cast<uint32_t>(frame.palette[i][0]) << 16 | static_cast<uint32_t>(frame.palette[i][1]) << 8 |
                 frame.palette[i][2];
  FrameRectToPixels(frame, colours, CursorVisiblePhase(frame), BlinkVisiblePhase(frame), 0, 0, width, height, Picture,
                    static_cast<size_t>(width));
  VideoRefresh(Picture, static_cast<unsigned>(width), static_cast<unsigned>(height),
               static_cast<size_t>(width) * sizeof(uint32_t));
}

void PlaySound() {
  std::vector<int16_t>& made = CoreSoundMade();
  const int volume = Volume();
  Stereo.resize(made.size() * 2);
  for (size_t i = 0; i < made.size(); ++i)
    Stereo[2 * i] = Stereo[2 * i + 1] = static_cast<int16_t>(made[i] * volume / 100);
  made.clear();
  for (size_t done = 0; done < Stereo.size() / 2 && AudioBatch;) {
    const size_t taken = AudioBatch(Stereo.data() + 2 * done, Stereo.size() / 2 - done);
    if (taken == 0) break;
    done += taken;
  }
}

// ---- States ------------------------------------------------------------------------------------
// The core's build, read once (a core stripped of its notes is digested whole).
const std::string& CoreBuild() {
  static const std::string build = JournalLibraryBuild(reinterpret_cast<const void*>(&CoreBuild));
  return build;
}

// The header of a run of the plan in the game folder.
JournalHeader CoreJournalHeader(const CorePlan& plan) {
  const bool game = plan.program == CoreProgram::Game;
  std::string name = CoreProgramName(plan.program), factor = plan.factor;
  char* arguments[] = {name.data(), factor.data()};
  JournalHeader header;
  header.version = CoreBuild();
  header.program = name;
  header.folder = GameFolderPath();
  header.settings = JournalSettingsText(CoreMachineSettings(plan));
  header.clockHundredths = plan.clockHundredths;
  header.command = JournalCommandText(game && !factor.empty() ? 2 : 1, arguments);
  return header;
}

// The journal of the run under way, to the turn it stands at.
Journal RunJournal() {
  Journal journal;
  journal.header = CoreJournalHeader(CoreRunPlan());
  journal.files = StartFiles;
  for (const JournalFile& read : CoreFilesRead())
    if (std::none_of(journal.files.begin(), journal.files.end(), [&](const JournalFile& file) {
          return file.entry == read.entry && file.digest == read.digest;
        }))
      journal.files.push_back(read);
  journal.written = CoreWrittenEntries();
  journal.writtenKept = journal.written.size();
  journal.keys = CoreKeyLog();
  const Frame& shown = CoreShownFrame();
  journal.hasMoment = true;
  journal.last = {shown.number, CoreTurnTime(), FrameDigest(shown)};
  return journal;
}

// Why a journal cannot replay in this game folder now, or "": its header is not a run of its
// plan by this core here (another build, another folder), or the folder's files are not the
// ones it started with (one changed, gone or come since; an entry the run wrote is checked at
// the end of its replay instead).
std::string StateMismatch(const Journal& journal, const CorePlan& plan) {
  bool forGood = false;
  std::string why = JournalMismatch(journal, CoreJournalHeader(plan), GameFolderPath(), forGood);
  if (!why.empty()) return why;
  for (const JournalFile& file : GameFolderFiles()) {
    bool kept = false;
    for (const JournalFile& then : journal.files) kept = kept || then.entry == file.entry;
    for (const HeldEntry& then : journal.written) kept = kept || then.name == file.entry;
    if (!kept) return "the file " + file.entry + " was not in the game folder when it was saved";
  }
  return "";
}

// The run a state holds, replayed to its moment; the run under way goes on when it cannot be.
bool LoadState(const Journal& journal, const CorePlan& plan, std::string& reason) {
  std::string why = StateMismatch(journal, plan);
  if (!why.empty()) {
    reason = "the save state is refused: " + why;
    return false;
  }
  const Journal before = RunJournal();
  const CorePlan planBefore = CoreRunPlan();
  const bool wasRunning = !CoreProgramEnded();
  const auto started = std::chrono::steady_clock::now();
  if (StartPlan(plan, &journal, why)) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Say(RETRO_LOG_INFO, "state loaded: %llu frames replayed in %.3f s",
        static_cast<unsigned long long>(journal.last.frame), seconds);
    ShutdownAsked = false;
    return true;
  }
  reason = "the save state does not replay in this game: " + why;
  const uint64_t filmed = LastFilmed;
  if (wasRunning) StartPlan(planBefore, &before, why);
  LastFilmed = filmed;
  return false;
}
}  // namespace

// ---- The libretro interface ----------------------------------------------------------------------
RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t environment) {
  Environment = environment;
  bool noGame = true;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
  environment(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(CoreOptions));
  retro_log_callback log{};
  if (environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log)) LogPrint = log.log;
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t refresh) { VideoRefresh = refresh; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch) { AudioBatch = batch; }
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) { InputPoll = poll; }
RETRO_API void retro_set_input_state(retro_input_state_t state) { InputState = state; }

RETRO_API void retro_init() {
  Loaded = false;
  ShutdownAsked = false;
}

RETRO_API void retro_deinit() { retro_unload_game(); }

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "Zanbrel";
  info->library_version = ZANBREL_VERSION;
  info->valid_extensions = "";
  info->need_fullpath = false;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = GraphicsWidth;
  info->geometry.base_height = GraphicsHeight;
  info->geometry.max_width = LargestWidth;
  info->geometry.max_height = LargestHeight;
  info->geometry.aspect_ratio = 4.0f / 3.0f;
  info->timing.fps = static_cast<double>(Seconds) / static_cast<double>(FramePeriod);
  info->timing.sample_rate = CoreAudioRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info*) {
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!Environment || !Environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    Say(RETRO_LOG_ERROR, "the frontend shows no 32-bit pictures");
    return false;
  }
  const char* saveFolder = nullptr;
  if (!Environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &saveFolder) || saveFolder == nullptr || !*saveFolder) {
    Say(RETRO_LOG_ERROR, "the frontend names no save folder for the game's folder");
    return false;
  }
  std::string error;
  if (!OpenGameFolder(saveFolder, OptionValue("zanbrel_data") != "keep", error)) {
    Say(RETRO_LOG_ERROR, "the game folder: %s", error.c_str());
    return false;
  }
  FilmSink = nullptr;
  if (!Environment(CoreFilmEnvironment, &FilmSink)) FilmSink = nullptr;
  DescribeCoreInput(Environment);
  retro_keyboard_callback keyboard{CoreKeyboardEvent};
  Environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
  Say(RETRO_LOG_INFO, "game folder %s", GameFolderPath().c_str());
  ShutdownAsked = false;
  StartFirstProgram();
  Loaded = true;
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game() {
  if (!Loaded) return;
  Say(RETRO_LOG_INFO, "closed at frame %llu", static_cast<unsigned long long>(CoreShownFrame().number));
  StopCorePc();
  CloseGameFolder();
  Loaded = false;
}

RETRO_API void retro_reset() {
  if (!Loaded) return;
  StopCorePc();
  ShutdownAsked = false;
  StartFirstProgram();
}

RETRO_API void retro_run() {
  if (InputPoll) InputPoll();
  TurnKeys.clear();
  GatherCoreInput(InputState, TurnKeys);
  RunCoreTurn(TurnKeys);
  FilmShownFrame();
  FollowProgramEnd();
  Present();
  PlaySound();
}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API size_t retro_serialize_size() { return StateBytes; }

RETRO_API bool retro_serialize(void* data, size_t size) {
  if (!Loaded || CoreProgramEnded() || size < StateBytes) return false;
  // As the native journal ends where the game writes a file it cannot keep, so do the states of a run.
  if (CoreProgramWroteUnkept()) {
    const std::string why = std::string("no save state once ") + CoreProgramName(CoreRunPlan().program) +
                            " has written a file of its folder too large or too odd to keep as it was (a load "
                            "would write it again): the next start can be saved again";
    Say(RETRO_LOG_ERROR, "%s", why.c_str());
    Show(why + ".");
    return false;
  }
  std::string bytes;
  if (!WriteCoreState(RunJournal(), bytes)) {
    Say(RETRO_LOG_ERROR, "the run is too long for a save state");
    return false;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  std::memset(static_cast<char*>(data) + bytes.size(), 0, size - bytes.size());
  return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
  if (!Loaded) return false;
  Journal journal;
  CorePlan plan;
  std::string reason;
  if (!ReadCoreState(data, size, journal, plan, reason) || !LoadState(journal, plan, reason)) {
    Say(RETRO_LOG_ERROR, "%s", reason.c_str());
    Show("Zanbrel: " + reason + ".");
    return false;
  }
  return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }
