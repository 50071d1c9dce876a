// The film of a run: every frame the PC shows, in order, with its virtual time, and its sound.
// Each host hands every frame it receives to FilmFrame. A frame that shows what the one before
// it showed (the same mode, palette and pixels, or the same text cells, cursor and cell) is not
// counted again; each frame counted is one line of the film:
//   <frame number> <virtual seconds> <digest of what it shows, 16 hex digits>
// The film's digest is the SHA-256 of those lines (each ending in a newline), the sound's a
// 64-bit digest of its samples (signed 16-bit, little-endian) as the frames' are. The same script gives the same film on
// every host; the sound is the same where the host mixes at the same rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/seam.h"

// Starts an empty film; `keepLines` keeps every line for FilmText (else only the digests).
void StartFilm(bool keepLines);

// The film of PC_FILM, written as the run goes, so that a run's memory stays the same however
// long it plays: each line goes to a work file (beside the film, or in the current folder when
// the film is a stream) as it is counted. At the end the film is written as FilmText gives it:
// the header, then the lines read back from that work file. A line that cannot be written
// loses the film then (ReportOutputLost, nothing of it kept).
// Opens the work file of the lines; false, with errno set, when it cannot be made.
bool StartFilmFile(const std::string& path);
// Writes the film in its place (a work file renamed over it, or the stream it names) and
// removes the lines' work file; false, with errno set, when the film is lost (now or before).
bool FinishFilmFile();
void FilmFrame(const Frame& frame);
void FilmSound(const int16_t* samples, size_t count, uint32_t rate);

// What the film holds so far.
struct FilmSummary {
  uint64_t framesShown = 0;    // frames handed over
  uint64_t framesCounted = 0;  // of them, those that changed what is shown
  std::string framesDigest;    // SHA-256 of the lines
  uint32_t soundRate = 0;
  uint64_t soundSamples = 0;
  std::string soundDigest;     // 16 hex digits
};
FilmSummary SummariseFilm();

// The film as a text file: three lines of header, then one line a frame counted:
//   # film: <frame> <seconds> <digest> for each frame that changed what is shown
//   frames <shown> <counted> <digest>
//   sound <rate> <samples> <digest>
std::string FilmText();

// The 64-bit digest of what a frame shows (mode, palette, and pixels or text cells, cursor and
// cell size), as FilmFrame counts it.
uint64_t FrameDigest(const Frame& frame);
