// The web host's devices, each in its own file: the canvas (web_screen.cpp), the page's keys
// (web_keys.cpp), Web Audio (web_audio.cpp), the page's file system kept in IndexedDB
// (web_files.cpp), and the test mode's holds (web_test.cpp). web_launcher.cpp wires them.
#pragma once
#include <cstdint>
#include <string>

#include "machine/seam.h"

// Draws a frame on the page's canvas when it looks other than the last, at the page's next
// display refresh. `snapPhases` draws it at once, with the text screen's cursor and blinking
// characters visible, as a snap takes it.
void ShowWebFrame(const Frame& frame, bool snapPhases);

// Passes the keys the page has seen since the last call to the keyboard controller at `when`;
// true when any came.
bool TakeWebKeys(VirtualTime when);
// Listens to the page's key events (until CloseWebKeys); releases every key the PC holds when
// the page loses focus.
void OpenWebKeys();
void CloseWebKeys();

// Sets the host's sound rate and sink; the sound starts at the first key or click.
void OpenWebAudio(HostInterface& host);
void CloseWebAudio();

// Mounts the game's folder (kept in IndexedDB), fetches the game's data into it (never over a
// high-score table already there) and makes it the current folder. Waits for all of it; false
// with a message on the page when it failed.
bool OpenWebFiles();
// Waits (a few seconds at most) until every file written so far is kept in IndexedDB.
void SettleWebFiles();
// The factor of a Go.Bat in the current folder ("Zanbrel.exe 1.02"), empty when there is none.
std::string GoBatFactor();

// The test mode (the page opened with ?test): the PC runs unpaced and holds where the page's
// test tells it, with the picture on the canvas as a snap would take it.
bool WebTestMode();
void StartWebTest();
// The program waits for a key with nothing scheduled: the test's next moment.
VirtualTime WebTestWaitForInput(VirtualTime now);
// The test mode keeps the film of the run (hosts/common/film.h); at the end the page's test
// finds its summary in Module.test.film: {shown, counted, digest}.
void ShowWebTestFilm();
