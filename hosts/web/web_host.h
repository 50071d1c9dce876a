// The web host's devices, each in its own file: the canvas (web_screen.cpp), the page's keys
// (web_keys.cpp, with the page's touch controls and gamepads), Web Audio (web_audio.cpp), the
// page's file system kept in IndexedDB (web_files.cpp, through the page's storage.js), and the
// test mode's holds (web_test.cpp). web_launcher.cpp wires them and paces the PC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/seam.h"

// Takes a frame for the canvas when it looks other than the last taken; `snapPhases` takes it
// with the text screen's cursor and blinking characters visible, as a snap takes it.
void TakeWebFrame(const Frame& frame, bool snapPhases);
// Draws the frame last taken on the canvas, when it is not there yet.
void PresentWebFrame();
// Whether the picture on the canvas is the PC's picture now and stays so through frames that
// run nothing (mode 13h: text mode blinks by itself).
bool WebPictureStandsStill();

// Passes the keys the page has seen since the last call to the keyboard controller at `when`;
// true when any came.
bool TakeWebKeys(VirtualTime when);
// Listens to the page's key events and to the keys its touch controls and gamepads hold (until
// CloseWebKeys); releases every key the PC holds when the page loses focus or is hidden.
void OpenWebKeys();
void CloseWebKeys();

// Sets the host's sound rate and sink; the sound starts at the first key, click or touch.
void OpenWebAudio(HostInterface& host);
// Sends the sound of the slice that ends to the page's audio thread.
void FlushWebAudio();
// While the PC is paused, nothing sounds and what was waiting is dropped.
void PauseWebAudio(bool paused);
void CloseWebAudio();

// Makes the game's folder from the files the browser kept and the game's data (never over a
// high-score table kept) and makes it the current folder. Waits for all of it (the storage's
// steps each within a time-out); false with a message on the page when the data could not be
// had.
bool OpenWebFiles();
// Waits (a few seconds at most) for a save under way to end.
void SettleWebFiles();
// The words of the game's first run that a Go.Bat in the current folder makes ("Zanbrel.Exe 1.02"
// gives "1.02"), none when there is no such file or run. The page starts one run.
std::vector<std::string> GoBatWords();

// The page's settings file (web_settings.cpp): reads the text the page kept into the player's
// key maps and the page's volume (the share, 0 to 100, of the PC's sound the page plays); a
// file the reader refuses is said on the page, and the run has the defaults.
void ReadPageSettings();
// Whether the page takes a setting of the file (the volume); the others are left aside.
bool PageTakesSetting(const char* variable);

// The test mode (the page opened with ?test): the PC runs unpaced and holds where the page's
// test tells it, with the picture on the canvas as a snap would take it.
bool WebTestMode();
// Whether the page asks for the test mode (before power-on); StartWebTest holds at virtual time 0.
bool OpenWebTest();
void StartWebTest();
// The program waits for a key with nothing scheduled: the test's next moment.
VirtualTime WebTestWaitForInput(VirtualTime now);
// The test mode keeps the film of the run (hosts/common/film.h); at the end the page's test
// finds its summary in Module.test.film: {shown, counted, digest}.
void ShowWebTestFilm();
// No test answered the page's first stop for a while: the page runs as it does for a person.
void LeaveWebTest();
