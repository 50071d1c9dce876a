#include "tools/solver/solver_play.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "hosts/common/run_pipeline.h"
#include "machine/seam.h"
#include "machine/settings.h"
#include "runtime/program.h"
#include "runtime/system.h"
#include "tools/assetc/asset_formats.h"
#include "tools/solver/solver_screen.h"

namespace {

constexpr int StartColumn = 17, StartRow = 8;
constexpr uint16_t EnterKey = 0x1C;
constexpr uint16_t ArrowKeys[5] = {0, KeyExtended | 0x48, KeyExtended | 0x4D, KeyExtended | 0x50,
                                   KeyExtended | 0x4B};
const char* const ArrowNames[5] = {"", "Up", "Right", "Down", "Left"};
constexpr VirtualTime PressLength = 50 * Milliseconds;  // a press of the script language
constexpr int Unreached = 1 << 20;

struct ScriptEvent {
  enum Kind : uint8_t { Idle, Press, Down, Up } kind;
  VirtualTime time;
  int arrow;  // Down, Up
};

// What a look-ahead child tells the run that forked it.
struct LookReport {
  uint8_t won = 0;
  uint8_t lost = 0;
  uint32_t steps = 0;
};

SolvePlan Plan;
ScreenReader Screen;
int TrunkOutput = -1;    // where the run writes its result
bool LookingAhead = false;
int LookOutput = -1;     // where a look-ahead child writes its report
uint32_t LookSteps = 0, LookStepsLeft = 0;
VirtualTime LookDeadline = 0, RunDeadline = 0;

// The course of the game.
int Level = 0;           // the level being played or shown; 0 on the title
bool Playing = false;    // a level of the plan is on the board
VirtualTime SegmentBase = 0;  // the script's time after the last idle's Enter
std::vector<ScriptEvent> Events;

// The marker as the screen shows it.
bool MarkerKnown = false;
Cell Marker{};
int Facing = 0;
bool SawHalfStep = false;
std::array<std::array<bool, 18>, 31> Marks{};
int StartIcons = -1;

// The route.
std::vector<Decision> Decisions;
int Held = 0;
uint32_t Presses = 0;
size_t SafeUntil = 0;
uint32_t TightestMs = UINT32_MAX;
std::array<std::array<VirtualTime, 18>, 31> MarkerSeen{}, ShotSeen{};

const BoardBytes& CurrentBoard() { return Plan.boards[static_cast<size_t>(Level - 1)]; }

bool Open(int column, int row) {
  return column >= 1 && column <= 30 && row >= 1 && row <= 17 &&
         CurrentBoard()[static_cast<size_t>(BoardIndex(column, row))] != 0;
}

int Reverse(int direction) { return (direction + 1) % 4 + 1; }

// Where holding `arrow` (0: nothing) takes the marker at its next step, by the board's walls.
void Outcome(int arrow, Cell& cell, int& facing) {
  const int direction = arrow ? arrow : Facing;
  static const int dc[5] = {0, 0, 1, 0, -1}, dr[5] = {0, -1, 0, 1, 0};
  const Cell next{Marker.column + dc[direction], Marker.row + dr[direction]};
  if (Open(next.column, next.row)) {
    cell = next;
    facing = direction;
  } else {
    cell = Marker;
    facing = Reverse(direction);
  }
}

int MarksLeft() {
  int count = 0;
  for (int c = 1; c <= 30; ++c)
    for (int r = 1; r <= 17; ++r) count += Marks[c][r] && !(c == Marker.column && r == Marker.row);
  return count;
}

// Steps from every cell to the nearest mark, the marker's own cell counted as cleared.
std::array<std::array<int, 18>, 31> DistancesToMarks() {
  std::array<std::array<int, 18>, 31> distance;
  for (auto& column : distance) column.fill(Unreached);
  std::vector<Cell> queue;
  for (int c = 1; c <= 30; ++c)
    for (int r = 1; r <= 17; ++r)
      if (Marks[c][r] && !(c == Marker.column && r == Marker.row)) {
        distance[c][r] = 0;
        queue.push_back({c, r});
      }
  for (size_t i = 0; i < queue.size(); ++i) {
    const Cell at = queue[i];
    const Cell around[4] = {{at.column, at.row - 1}, {at.column + 1, at.row}, {at.column, at.row + 1}, {at.column - 1, at.row}};
    for (const Cell& next : around)
      if (Open(next.column, next.row) && distance[next.column][next.row] == Unreached) {
        distance[next.column][next.row] = distance[at.column][at.row] + 1;
        queue.push_back(next);
      }
  }
  return distance;
}

// How soon a shot on the screen may reach `cell`: the fewest cells between it and a shot
// flying toward it along its row or column (a shot flies about 1.25 cells a marker step), or a
// large number.
int ShotDistance(Cell cell, const std::vector<ShotView>& shots) {
  int nearest = Unreached;
  for (const ShotView& shot : shots) {
    int ahead = -1;
    if (shot.direction == 1 && shot.cell.column == cell.column) ahead = shot.cell.row - cell.row;
    if (shot.direction == 3 && shot.cell.column == cell.column) ahead = cell.row - shot.cell.row;
    if (shot.direction == 2 && shot.cell.row == cell.row) ahead = cell.column - shot.cell.column;
    if (shot.direction == 4 && shot.cell.row == cell.row) ahead = shot.cell.column - cell.column;
    if (ahead >= 0) nearest = std::min(nearest, ahead);
  }
  return nearest;
}

// The choices at this step, best first: away from shots flying at the cell, then by the way
// to the nearest mark; holding nothing wins a tie. A press that leaves the marker where it
// was, facing as before, is left out: the screen could not tell that step from no step.
std::vector<Decision> Choices() {
  const auto distance = DistancesToMarks();
  const std::vector<ShotView> shots = Screen.Shots();
  struct Choice {
    Decision arrow;
    int score;
  };
  std::vector<Choice> choices;
  for (int arrow = 0; arrow <= 4; ++arrow) {
    if (arrow == Facing) continue;  // the same as holding nothing
    Cell cell;
    int facing;
    Outcome(arrow, cell, facing);
    if (cell == Marker && facing == Facing) continue;
    const int stays = cell == Marker ? 1 : 0;
    const int danger = std::max(0, 5 - ShotDistance(cell, shots));
    choices.push_back({static_cast<Decision>(arrow),
                       danger * 100000 + distance[cell.column][cell.row] * 4 + stays * 2 + (arrow ? 1 : 0)});
  }
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.score < b.score; });
  std::vector<Decision> ordered;
  for (const Choice& choice : choices) ordered.push_back(choice.arrow);
  return ordered;
}

// Script times stand on whole milliseconds after the last idle's Enter, a little after now.
VirtualTime EventTime(VirtualTime now) {
  const VirtualTime after = now > SegmentBase ? now - SegmentBase : 0;
  VirtualTime time = SegmentBase + (after / Milliseconds + 1) * Milliseconds;
  if (!Events.empty() && time < Events.back().time) time = Events.back().time;
  return time;
}

// Keys change in the middle of the time between two steps: the picture of a step shows some
// 45 ms after the marker moved (its boxes wait for retraces), and the next move comes some
// 60 ms after that, so a change a few ms after the picture stands in the middle. A route then
// still plays the same when its keys come up to about 50 ms early or late, as they do from a
// player's hands in the window. Fast steps (the speed bonus) leave no room: keys change at once.
VirtualTime StepInterval = 0, LastStepSeen = 0;
constexpr VirtualTime KeyLead = 8 * Milliseconds;

void Hold(int arrow, VirtualTime now) {
  if (arrow != Held) {
    const VirtualTime time = EventTime(StepInterval >= 80 * Milliseconds ? now + KeyLead : now);
    if (Held) {
      QueueKeyEvent(time, ArrowKeys[Held], false);
      Events.push_back({ScriptEvent::Up, time, Held});
    }
    if (arrow) {
      QueueKeyEvent(time, ArrowKeys[arrow], true);
      Events.push_back({ScriptEvent::Down, time, arrow});
      ++Presses;
    }
    Held = arrow;
  }
  Decisions.push_back(static_cast<Decision>(arrow));
}

void WriteAll(int descriptor, const void* data, size_t length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t written = write(descriptor, at, length);
    if (written <= 0) _exit(3);
    at += written;
    length -= static_cast<size_t>(written);
  }
}

bool ReadAll(int descriptor, void* data, size_t length) {
  char* at = static_cast<char*>(data);
  while (length > 0) {
    const ssize_t got = read(descriptor, at, length);
    if (got <= 0) return false;
    at += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

[[noreturn]] void Report(bool won, bool lost) {
  const LookReport report{static_cast<uint8_t>(won), static_cast<uint8_t>(lost), LookSteps};
  WriteAll(LookOutput, &report, sizeof report);
  _exit(0);
}

std::string ClockText(uint32_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string ScriptText() {
  std::string text = "clock " + ClockText(Plan.clockHundredths) + "\n";
  VirtualTime scriptTime = 0;
  for (const ScriptEvent& event : Events) {
    if (event.kind == ScriptEvent::Idle) {
      text += "idle\n";
      scriptTime = event.time;
      continue;
    }
    if (event.time > scriptTime) {
      text += "wait " + std::to_string((event.time - scriptTime) / Milliseconds) + "ms\n";
      scriptTime = event.time;
    }
    if (event.kind == ScriptEvent::Press) {
      text += "press Enter\n";
      scriptTime += PressLength;
    } else {
      text += std::string(event.kind == ScriptEvent::Down ? "down " : "up ") + ArrowNames[event.arrow] + "\n";
    }
  }
  return text + "idle\nsnap " + Plan.snapName + "\n";
}

void WriteBlock(const std::string& bytes) {
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  WriteAll(TrunkOutput, &length, sizeof length);
  WriteAll(TrunkOutput, bytes.data(), bytes.size());
}

[[noreturn]] void Finish(RunStatus status, const std::string& message) {
  const uint8_t code = static_cast<uint8_t>(status);
  WriteAll(TrunkOutput, &code, 1);
  WriteAll(TrunkOutput, &Presses, sizeof Presses);
  WriteAll(TrunkOutput, &TightestMs, sizeof TightestMs);
  WriteBlock(std::string(Decisions.begin(), Decisions.end()));
  WriteBlock(status == RunStatus::Won ? ScriptText() : "");
  WriteBlock(message);
  _exit(0);
}

[[noreturn]] void Lost() {
  if (LookingAhead) Report(false, true);
  Finish(RunStatus::Lost, "a life was lost at step " + std::to_string(Decisions.size()));
}

enum class Proof { InChild, Lives, Dies };

// Forks a child that takes `arrow` now and plays on by the best choices: Lives when it lived
// through the horizon or cleared the board (`steps` says how far it got). The child itself
// gets InChild and plays on.
Proof ProveChoice(Decision arrow, VirtualTime now, uint32_t& steps) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) Finish(RunStatus::Failed, "no pipe");
  const pid_t child = fork();
  if (child < 0) Finish(RunStatus::Failed, "no fork");
  if (child == 0) {
    close(pipeEnds[0]);
    LookingAhead = true;
    LookOutput = pipeEnds[1];
    LookSteps = 0;
    LookStepsLeft = static_cast<uint32_t>(Plan.horizon);
    LookDeadline = now + static_cast<VirtualTime>(Plan.horizon + 4) * Seconds;
    Hold(arrow, now);
    return Proof::InChild;
  }
  close(pipeEnds[1]);
  LookReport report;
  const bool read = ReadAll(pipeEnds[0], &report, sizeof report);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  steps = report.won ? UINT32_MAX / 2 : report.steps;
  return read && !report.lost ? Proof::Lives : Proof::Dies;
}

void Decide(VirtualTime now) {
  const size_t index = Decisions.size();
  if (MarksLeft() == 0) {
    Hold(0, now);
    return;
  }
  if (LookingAhead) {
    if (LookStepsLeft == 0) Report(false, false);
    --LookStepsLeft;
    ++LookSteps;
    Hold(Choices().front(), now);
    return;
  }
  if (index < Plan.prefix.size()) {
    Hold(Plan.prefix[index], now);
    return;
  }
  if (index >= Plan.stepLimit) Finish(RunStatus::Failed, "no route within " + std::to_string(Plan.stepLimit) + " steps");
  std::vector<Decision> choices = Choices();
  const uint64_t route = RouteKey(Decisions, index);
  const size_t before = choices.size();
  for (const Ban& ban : Plan.bans)
    if (ban.index == index && ban.route == route) std::erase(choices, ban.choice);
  if (choices.size() == before && index < SafeUntil && !choices.empty()) {
    Hold(choices.front(), now);  // the look-ahead of an earlier step took this way already
    return;
  }
  for (Decision arrow : choices) {
    uint32_t steps = 0;
    const Proof proof = ProveChoice(arrow, now, steps);
    if (proof == Proof::InChild) return;
    if (std::getenv("SOLVER_TRACE"))
      std::fprintf(stderr, "step %zu at (%d,%d) facing %d: hold %d %s after %u\n", index, Marker.column, Marker.row,
                   Facing, arrow, proof == Proof::Lives ? "lives" : "dies", steps);
    if (proof == Proof::Lives) {
      SafeUntil = index + 1 + steps;
      Hold(arrow, now);
      return;
    }
  }
  Finish(RunStatus::Stuck, "no choice lives through step " + std::to_string(index));
}

void NoteShotsAndMarker(VirtualTime now) {
  if (LookingAhead) return;
  std::vector<Cell> shots;
  for (const ShotView& shot : Screen.Shots()) shots.push_back(shot.cell);
  auto gap = [&](VirtualTime then) {
    if (then == 0 || now < then) return;
    const uint32_t ms = static_cast<uint32_t>((now - then) / Milliseconds);
    TightestMs = std::min(TightestMs, ms);
  };
  for (const Cell& shot : shots) {
    ShotSeen[shot.column][shot.row] = now;
    gap(MarkerSeen[shot.column][shot.row]);
  }
  if (MarkerKnown) {
    MarkerSeen[Marker.column][Marker.row] = now;
    gap(ShotSeen[Marker.column][Marker.row]);
  }
}

void FrameReady(VirtualTime now) {
  if (LookingAhead && now > LookDeadline) Report(false, true);
  if (!LookingAhead && now > RunDeadline) Finish(RunStatus::Failed, "the run took too long");
  if (!Playing) return;
  MarkerView view = Screen.FindMarker(MarkerKnown, Marker);
  if (view.explosion) Lost();
  if (!view.seen) return;
  if (!view.aligned) {
    SawHalfStep = true;
    return;
  }
  if (!MarkerKnown) {
    // The first picture of the level: the marker on its start cell, drawn whole.
    if (!(view.cell == Cell{StartColumn, StartRow}) || !view.exact) return;
    MarkerKnown = true;
    Marker = view.cell;
    Facing = view.facing;
    SawHalfStep = false;
    Marks = Screen.MarkedCells();
    if (StartIcons < 0) StartIcons = Screen.LifeIcons();
    StepInterval = 0;
    LastStepSeen = now;
    Decide(now);
    return;
  }
  NoteShotsAndMarker(now);
  if (view.cell == Marker && view.facing == Facing && !SawHalfStep) return;
  Marks[Marker.column][Marker.row] = false;  // the cell left is cleared
  Marker = view.cell;
  Facing = view.facing;
  SawHalfStep = false;
  StepInterval = now - LastStepSeen;
  LastStepSeen = now;
  NoteShotsAndMarker(now);
  Decide(now);
}

void ShowFrame(const Frame& frame) {
  if (frame.mode != FrameMode::Graphics) return;
  LookAt(frame.pixels);
  FrameReady(frame.time);
}

// The game waits for a key: the title, a level-complete screen, or an end.
VirtualTime WaitForInput(VirtualTime now) {
  static Frame shown;  // the picture as it stands while the game waits
  ScanOutFrame(shown);
  LookAt(shown.pixels);
  if (Playing) {
    if (Screen.LifeIcons() < StartIcons) Lost();
    if (LookingAhead) Report(true, false);
    if (Level == Plan.lastLevel) {
      Events.push_back({ScriptEvent::Idle, now, 0});
      Finish(RunStatus::Won, "");
    }
  } else if (Level > 0 && Level >= Plan.firstLevel) {
    Finish(RunStatus::Failed, "the game ended without the level-complete screen");
  }
  // Enter: on to the (next) level.
  if (Level >= static_cast<int>(Plan.boards.size())) Finish(RunStatus::Failed, "no level after " + std::to_string(Level));
  Events.push_back({ScriptEvent::Idle, now, 0});
  Events.push_back({ScriptEvent::Press, now, 0});
  QueueKeyEvent(now, EnterKey, true);
  QueueKeyEvent(now + PressLength, EnterKey, false);
  SegmentBase = now + PressLength;
  ++Level;
  Playing = Level >= Plan.firstLevel;
  MarkerKnown = false;
  Held = 0;
  SafeUntil = 0;  // what a look-ahead proved ended with the last level
  return now;
}

void Stopped(int) { Finish(RunStatus::Failed, "the game ended"); }

[[noreturn]] void RunTrunk() {
  alarm(1200);  // nothing here may hang the caller
  signal(SIGINT, SIG_DFL);  // the solving process removes the folder
  signal(SIGTERM, SIG_DFL);
  std::string error;
  if (!Screen.Load("ZanbRel.SGP", error)) Finish(RunStatus::Failed, error);
  RunPlan run;
  run.programName = "Zanbrel";
  run.machine.clockSet = true;
  run.machine.clockHundredths = Plan.clockHundredths;
  HostInterface host;
  host.name = "solver";
  host.ShowFrame = ShowFrame;
  host.WaitForInput = WaitForInput;
  host.Stop = Stopped;
  RunDeadline = static_cast<VirtualTime>(Plan.stepLimit + 200) * 200 * Milliseconds;
  static char name[] = "ZANBREL.EXE";
  static char* arguments[] = {name, nullptr};
  PowerOnPlanned(host, std::move(run), 1, arguments);
  ProgramMain();
  Finish(RunStatus::Failed, "the game ended");
}

bool ReadBlock(int descriptor, std::string& bytes) {
  uint32_t length = 0;
  if (!ReadAll(descriptor, &length, sizeof length) || length > (64u << 20)) return false;
  bytes.resize(length);
  return ReadAll(descriptor, bytes.data(), length);
}
}  // namespace

uint64_t RouteKey(const std::vector<Decision>& decisions, size_t count) {
  uint64_t key = 14695981039346656037ull;  // FNV-1a
  for (size_t i = 0; i < count && i < decisions.size(); ++i) key = (key ^ decisions[i]) * 1099511628211ull;
  return key ^ count;
}

RunResult RunGameOnce(const SolvePlan& plan) {
  RunResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    result.message = "no pipe";
    return result;
  }
  std::fflush(nullptr);
  const pid_t trunk = fork();
  if (trunk < 0) {
    result.message = "no fork";
    return result;
  }
  if (trunk == 0) {
    close(pipeEnds[0]);
    Plan = plan;
    TrunkOutput = pipeEnds[1];
    RunTrunk();
  }
  close(pipeEnds[1]);
  uint8_t code = 0;
  std::string decisions;
  bool complete = ReadAll(pipeEnds[0], &code, 1) && ReadAll(pipeEnds[0], &result.presses, sizeof result.presses) &&
                  ReadAll(pipeEnds[0], &result.tightestMs, sizeof result.tightestMs) &&
                  ReadBlock(pipeEnds[0], decisions) && ReadBlock(pipeEnds[0], result.script) &&
                  ReadBlock(pipeEnds[0], result.message);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(trunk, &status, 0);
  if (!complete) {
    result.status = RunStatus::Failed;
    result.message = "the run ended without a result";
    return result;
  }
  result.status = static_cast<RunStatus>(code);
  result.decisions.assign(decisions.begin(), decisions.end());
  return result;
}
