// The film of a run: which frames it counts, what a frame's digest sees, and its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosts/common/film.h"
#include "hosts/common/sha256.h"
#include "tests/support/test_support.h"

namespace {

// Frames are large: the tests take them from here.
Frame Frames[2];

// Rebuilds one of the two shared slots from a blank frame, so an earlier reference to the same
// slot shows the new picture after the next call. A test that needs two frames at once must pass
// different values of `which`. The time follows from the number, so consecutive numbers are one
// frame period apart.
Frame& GraphicsFrame(uint64_t number, int which = 0) {
  Frame& frame = Frames[which];
  frame = Frame{};
  frame.mode = FrameMode::Graphics;
  frame.number = number;
  frame.time = static_cast<VirtualTime>(number) * FramePeriod;
  for (int i = 0; i < GraphicsWidth * GraphicsHeight; ++i) frame.pixels[i] = static_cast<uint8_t>(i % 251);
  frame.palette[7][1] = 40;
  return frame;
}

// Uses slot 0 as well, so it overwrites what GraphicsFrame last built there. The palette's first
// component runs from 0 to 15 * 17 = 255, so clearing it for colour 15 is a real change, while
// entry 16 stays blank.
Frame& TextFrame() {
  Frame& frame = Frames[0];
  frame = Frame{};
  for (int i = 0; i < TextColumns * TextRows; ++i) frame.cells[i] = {static_cast<uint8_t>('A' + i % 26), 0x1E};
  for (int colour = 0; colour < 16; ++colour) frame.palette[colour][0] = static_cast<uint8_t>(colour * 17);
  frame.cursor = {3, 4, true, 13, 14};
  return frame;
}

// The lines of the film after its three lines of header.
std::string FilmLines() {
  const std::string text = FilmText();
  size_t at = 0;
  // Each pass steps just past the next newline, so after three passes the offset is at the first
  // frame line.
  for (int line = 0; line < 3; ++line) at = text.find('\n', at) + 1;
  return text.substr(at);
}

TEST(Film, AFrameThatShowsWhatTheOneBeforeShowedCountsOnce) {
  StartFilm(true);
  FilmFrame(GraphicsFrame(1));
  FilmFrame(GraphicsFrame(2));  // the same picture, later
  // Slot 1 keeps this frame intact while slot 0 is rebuilt for frame 4 and for the digests below.
  Frame& changed = GraphicsFrame(3, 1);
  // The smallest possible change: pixel 12345 goes from 12345 % 251 = 46 to 47.
  changed.pixels[12345] ^= 1;
  FilmFrame(changed);
  FilmFrame(GraphicsFrame(4));  // back as it was: a change again
  const FilmSummary summary = SummariseFilm();
  EXPECT_EQ(summary.framesShown, 4u);
  EXPECT_EQ(summary.framesCounted, 3u);
  const std::string lines = FilmLines();
  // This digest also serves for frame 4, because a frame's number and time are not part of it.
  const uint64_t same = FrameDigest(GraphicsFrame(1));
  const uint64_t other = FrameDigest(changed);
  char expected[200];
  // Times are the frame number times the period, in seconds: 3 * 0.014268 = 0.042804. Frame 2 has
  // no line, and frame 4 has one although it equals frame 1, since only the frame just before
  // counts.
  std::snprintf(expected, sizeof expected, "1 0.014268 %016llx\n3 0.042804 %016llx\n4 0.057072 %016llx\n",
                static_cast<unsigned long long>(same), static_cast<unsigned long long>(other),
                static_cast<unsigned long long>(same));
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(summary.framesDigest, Sha256Hex(lines)) << "the film's digest is that of its lines";
  const std::string text = FilmText();
  // The totals stand in the header, above the lines they sum up. With no FilmSound call the
  // sound's counts are 0.
  EXPECT_NE(text.find("\nframes 4 3 " + Sha256Hex(lines) + "\nsound 0 0 "), std::string::npos) << text;
}

TEST(Film, TheDigestSeesEverythingThePlayerSeesAndNothingElse) {
  struct Change {
    const char* what;
    bool text;
    std::function<void(Frame&)> change;
    bool seen;
  };
  const Change changes[] = {
      {"a pixel", false, [](Frame& f) { f.pixels[GraphicsWidth * GraphicsHeight - 1] ^= 0x80; }, true},
      {"a colour of the palette", false, [](Frame& f) { f.palette[255][2] = 1; }, true},
      {"the mode", false, [](Frame& f) { f.mode = FrameMode::Text; }, true},
      {"text memory behind the picture", false, [](Frame& f) { f.cells[5].character = '!'; }, false},
      {"the frame's number and time", false, [](Frame& f) { f.number += 9, f.time += 9 * FramePeriod; }, false},
      {"a character", true, [](Frame& f) { f.cells[TextColumns * TextRows - 1].character = '!'; }, true},
      {"an attribute", true, [](Frame& f) { f.cells[0].attribute = 0x9E; }, true},
      {"one of the 16 colours", true, [](Frame& f) { f.palette[15][0] = 0; }, true},
      {"a colour text mode does not use", true, [](Frame& f) { f.palette[16][0] = 9; }, false},
      {"the cursor's place", true, [](Frame& f) { f.cursor.column = 4; }, true},
      {"the cursor switched off", true, [](Frame& f) { f.cursor.enabled = false; }, true},
      {"the cursor's shape", true, [](Frame& f) { f.cursor.top = 0; }, true},
      {"the character cell", true, [](Frame& f) { f.cellWidth = 8, f.cellHeight = 14; }, true},
  };
  for (const Change& change : changes) {
    // Built anew for each row, since the previous row's change was made in the shared slot itself.
    Frame& frame = change.text ? TextFrame() : GraphicsFrame(1);
    const uint64_t before = FrameDigest(frame);
    change.change(frame);
    EXPECT_EQ(FrameDigest(frame) != before, change.seen) << change.what;
  }
}

TEST(Film, TheSoundsDigestIsTheSameInAnyPieces) {
  std::vector<int16_t> samples(1001);
  // The cast keeps the low 16 bits, which spreads the samples over both signs: -30000, -22081 and
  // so on, with sample 8 wrapping from 33352 to -32184.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7919 - 30000);
  StartFilm(false);
  FilmSound(samples.data(), samples.size(), 44100);
  const FilmSummary whole = SummariseFilm();
  // Starts from nothing again; otherwise these samples would add to the first 1001.
  StartFilm(false);
  // Piece lengths run 1, 4, 13, 3, 10, 31 and so on. The remainder plus 1 stays within 1 to 37, so
  // the loop always advances, and `at` moves by the old length before the next is computed.
  for (size_t at = 0, piece = 1; at < samples.size(); at += piece, piece = piece * 3 % 37 + 1)
    FilmSound(samples.data() + at, std::min(piece, samples.size() - at), 44100);
  const FilmSummary pieces = SummariseFilm();
  EXPECT_EQ(pieces.soundDigest, whole.soundDigest);
  EXPECT_EQ(pieces.soundSamples, 1001u);
  EXPECT_EQ(pieces.soundRate, 44100u);
  samples[500] ^= 1;
  StartFilm(false);
  FilmSound(samples.data(), samples.size(), 44100);
  EXPECT_NE(SummariseFilm().soundDigest, whole.soundDigest);
}

// The names in a folder and the sizes of their files.
std::map<std::string, uintmax_t> FilesIn(const std::string& folder) {
  std::map<std::string, uintmax_t> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = std::filesystem::file_size(entry.path());
  return files;
}

// PC_FILM's film goes to disk as the run goes: its lines wait in a work file beside the film,
// the film the folder held stays as it was until the end, and then the film is the same bytes
// as the one kept in memory.
TEST(Film, AFilmWrittenAsItGoesIsTheFilmKeptWhole) {
  const TempFolder temp;
  const std::string path = temp.path + "/run.film";
  WriteFileBytes(path, "the film before\n");
  StartFilm(true);
  ASSERT_TRUE(StartFilmFile(path));
  constexpr int Count = 6000;  // far more lines than a buffer holds
  for (int number = 1; number <= Count; ++number) {
    Frame& frame = GraphicsFrame(static_cast<uint64_t>(number));
    // Neighbouring frames have a different pixel flipped, even where 999 wraps to 0, so every
    // frame counts and gets its line.
    frame.pixels[number % 1000] ^= 0x40;
    FilmFrame(frame);
  }
  const int16_t samples[] = {1, -2, 300};
  FilmSound(samples, 3, 44100);
  EXPECT_EQ(ReadFileBytes(path), "the film before\n");
  const std::map<std::string, uintmax_t> during = FilesIn(temp.path);
  // The old film and the work file, nothing else.
  ASSERT_EQ(during.size(), 2u);
  const uintmax_t lines = FilmLines().size();
  for (const auto& [name, size] : during) {
    if (name == "run.film") continue;
    EXPECT_EQ(name.substr(name.size() - 4), ".$$$") << name;
    // Adding to the size avoids an unsigned subtraction. The 6000 lines come to about 190 KB, so
    // well over 100 KB must already be on disk.
    EXPECT_GT(size + 65536, lines) << "the lines so far are on disk, all but a buffer's worth";
  }
  ASSERT_TRUE(FinishFilmFile());
  EXPECT_EQ(ReadFileBytes(path), FilmText());
  EXPECT_EQ(FilesIn(temp.path).size(), 1u) << "the lines' work file is gone";
  EXPECT_FALSE(FinishFilmFile()) << "a film is put in place once";
}

TEST(Sha256, InPiecesIsTheDigestOfTheWhole) {
  const std::string text(1000, 'a');
  EXPECT_EQ(Sha256Hex(text), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Sizes around SHA-256's 64-byte block: 63 leaves a block one byte short, 64 fills it exactly,
  // 65 spills into the next, and 999 leaves a single byte for the second call.
  for (size_t piece : {1, 55, 63, 64, 65, 999}) {
    Sha256State state;
    StartSha256(state);
    for (size_t at = 0; at < text.size(); at += piece) AddSha256(state, text.data() + at, std::min(piece, text.size() - at));
    EXPECT_EQ(FinishSha256(state), Sha256Hex(text)) << "pieces of " << piece;
  }
}

}  // namespace
