/*
 * Reduces a run to digests and a list of lines. FilmFrame digests a frame and, when the digest
 * differs from the last one, sends a line through AddLine to the SHA-256 state, to the text in
 * memory if kept, and to the work file if open; FilmSound feeds the samples to a digest of their
 * own. The state is shared by the whole file, so StartFilm has to come before the first frame.
 * FinishFilmFile comes last, because the header it writes first holds totals known only at the
 * end.
 */
#include "hosts/common/film.h"

#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "hosts/common/sha256.h"
#include "os/work_file.h"

namespace {
// A digest of bytes in eight lanes of 64 bits, eight bytes a lane and step: fast enough to take
// every frame of a run, and spread well enough that no change of a frame goes unseen in practice.
constexpr int Lanes = 8;
constexpr size_t StepBytes = 8 * Lanes;
constexpr uint64_t MixA = 0x9E3779B97F4A7C15ull, MixB = 0xC2B2AE3D27D4EB4Full;

// The count must be 1 to 63, since a shift by 64 is undefined; the callers here use 29 and 1 to
// 50.
uint64_t Rotate(uint64_t value, int count) { return (value << count) | (value >> (64 - count)); }
uint64_t MixWord(uint64_t lane, uint64_t word) { return Rotate(lane ^ word, 29) * MixA; }
uint64_t Avalanche(uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  return value ^ (value >> 33);
}

// A digest taken in pieces: whole steps go into the lanes, the rest waits for more.
struct BytesDigest {
  // Each lane starts from a different value, so the same words in two lanes do not leave them
  // alike.
  uint64_t lanes[Lanes] = {MixA, MixB, ~MixA, ~MixB, MixA ^ MixB, MixA + MixB, MixA * 3, MixB * 5};
  uint64_t length = 0;
  uint8_t pending[StepBytes] = {};
  // Stays below StepBytes between calls: AddBytes mixes a full step as soon as it has one.
  size_t pendingUsed = 0;
};

// Words are read little-endian on every host.
uint64_t ReadWord(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The lanes are kept in registers, each its own chain of steps.
void MixSteps(BytesDigest& digest, const uint8_t* at, size_t steps) {
  // Local copies let the compiler keep the lanes out of memory during the loop; they must be
  // stored back at its end.
  uint64_t* l = digest.lanes;
  uint64_t a = l[0], b = l[1], c = l[2], d = l[3], e = l[4], f = l[5], g = l[6], h = l[7];
  for (; steps > 0; --steps, at += StepBytes) {
    a = MixWord(a, ReadWord(at));
    b = MixWord(b, ReadWord(at + 8));
    c = MixWord(c, ReadWord(at + 16));
    d = MixWord(d, ReadWord(at + 24));
    e = MixWord(e, ReadWord(at + 32));
    f = MixWord(f, ReadWord(at + 40));
    g = MixWord(g, ReadWord(at + 48));
    h = MixWord(h, ReadWord(at + 56));
  }
  l[0] = a, l[1] = b, l[2] = c, l[3] = d, l[4] = e, l[5] = f, l[6] = g, l[7] = h;
}

// The result does not depend on how the bytes are cut into calls. 100 bytes given to an empty
// digest make one step of 64 and leave 36 pending; 40 more first fill the step with 28 and leave
// 12.
void AddBytes(BytesDigest& digest, const void* bytes, size_t count) {
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  digest.length += count;
  if (digest.pendingUsed > 0) {
    const size_t take = count < StepBytes - digest.pendingUsed ? count : StepBytes - digest.pendingUsed;
    std::memcpy(digest.pending + digest.pendingUsed, at, take);
    digest.pendingUsed += take;
    at += take;
    count -= take;
    // Still short of a step: the bytes are all in pending, and going on would overwrite
    // pendingUsed with a wrong count.
    if (digest.pendingUsed < StepBytes) return;
    MixSteps(digest, digest.pending, 1);
    digest.pendingUsed = 0;
  }
  MixSteps(digest, at, count / StepBytes);
  digest.pendingUsed = count % StepBytes;
  std::memcpy(digest.pending, at + count / StepBytes * StepBytes, digest.pendingUsed);
}

// Takes the digest by value, so a running digest can be finished for a summary and still be added
// to. The last step is padded with zeros.
uint64_t FinishBytes(BytesDigest digest) {
  std::memset(digest.pending + digest.pendingUsed, 0, StepBytes - digest.pendingUsed);
  MixSteps(digest, digest.pending, 1);
  // The length goes in as well, so that data ending in zero bytes differs from shorter data padded
  // with them.
  uint64_t value = digest.length * MixB;
  for (int lane = 0; lane < Lanes; ++lane) value = Avalanche(value ^ Rotate(digest.lanes[lane], 7 * lane + 1));
  return value;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// The film so far.
bool KeepLines = false;
std::string Lines;
Sha256State LinesDigest;
BytesDigest SoundDigest;
uint64_t FramesShown = 0, FramesCounted = 0, SoundSamples = 0;
uint32_t SoundRate = 0;
bool AnyCounted = false;
uint64_t LastDigest = 0;

// PC_FILM's lines as they are counted (StartFilmFile), and why the film was lost.
WorkFile FilmLinesFile;
std::string FilmPath;
bool FilmFileOpen = false;
int FilmLostError = 0;

// Closes the film for good: later lines still reach the digests but no file, and FinishFilmFile
// fails with the error kept here. An error of 0 becomes EIO, so that a loss always has a reason.
void LoseFilmFile(int error) {
  DiscardWorkFile(FilmLinesFile);
  FilmFileOpen = false;
  FilmLostError = error ? error : EIO;
  ReportOutputLost("PC_FILM", FilmPath, FilmLostError);
}

void AddLine(const char* line, size_t length) {
  AddSha256(LinesDigest, line, length);
  if (KeepLines) Lines.append(line, length);
  if (!FilmFileOpen) return;
  // Cleared first, so that a short write which sets no errno is not blamed on an older error.
  errno = 0;
  if (std::fwrite(line, 1, length, FilmLinesFile.stream) != length) LoseFilmFile(errno);
}

// The film's three lines of header.
std::string FilmHeader() {
  const FilmSummary summary = SummariseFilm();
  char header[256];
  std::snprintf(header, sizeof header,
                "# film: <frame> <seconds> <digest> for each frame that changed what is shown\n"
                "frames %" PRIu64 " %" PRIu64 " %s\nsound %u %" PRIu64 " %s\n",
                summary.framesShown, summary.framesCounted, summary.framesDigest.c_str(), summary.soundRate,
                summary.soundSamples, summary.soundDigest.c_str());
  return header;
}

// Copies the lines' work file, from its start, to the end of `to`; false, with errno set, on a
// failure of either.
bool CopyFilmLines(std::FILE* from, std::FILE* to) {
  errno = 0;
  // The stream was being written, so it must be flushed and repositioned before it can be read.
  if (std::fflush(from) != 0 || fseeko(from, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, from);
    if (got > 0 && std::fwrite(buffer, 1, got, to) != got) return false;
    // A short read means the end or an error; ferror below tells which.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(from) || std::ferror(to)) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}
}  // namespace

uint64_t FrameDigest(const Frame& frame) {
  BytesDigest digest;
  // The mode goes in first, so that a graphics frame and a text frame start their digests
  // differently.
  const uint8_t mode = frame.mode == FrameMode::Graphics ? 1 : 0;
  AddBytes(digest, &mode, 1);
  if (frame.mode == FrameMode::Graphics) {
    AddBytes(digest, frame.palette, sizeof frame.palette);
    AddBytes(digest, frame.pixels, sizeof frame.pixels);
    return FinishBytes(digest);
  }
  // Text mode counts the first 16 colours alone: a change to a later palette entry makes no new
  // line.
  AddBytes(digest, frame.palette, 16 * 3);
  // The cells are copied member by member, so the digest does not depend on how the cell's type is
  // laid out in memory.
  uint8_t cells[TextColumns * TextRows * 2];
  for (int i = 0; i < TextColumns * TextRows; ++i) {
    cells[2 * i] = frame.cells[i].character;
    cells[2 * i + 1] = frame.cells[i].attribute;
  }
  AddBytes(digest, cells, sizeof cells);
  const uint8_t cursor[7] = {frame.cursor.column, frame.cursor.row, static_cast<uint8_t>(frame.cursor.enabled),
                             frame.cursor.top, frame.cursor.bottom, frame.cellWidth, frame.cellHeight};
  AddBytes(digest, cursor, sizeof cursor);
  return FinishBytes(digest);
}

// Resets the counts and digests but leaves the film's work file alone, which StartFilmFile sets
// up.
void StartFilm(bool keepLines) {
  KeepLines = keepLines;
  Lines.clear();
  StartSha256(LinesDigest);
  SoundDigest = BytesDigest{};
  FramesShown = FramesCounted = SoundSamples = 0;
  SoundRate = 0;
  AnyCounted = false;
  LastDigest = 0;
}

void FilmFrame(const Frame& frame) {
  ++FramesShown;
  const uint64_t digest = FrameDigest(frame);
  // AnyCounted makes sure the first frame is counted even if its digest happens to be 0, the value
  // LastDigest starts with.
  if (AnyCounted && digest == LastDigest) return;
  AnyCounted = true;
  LastDigest = digest;
  ++FramesCounted;
  char line[80];
  // The time is cut, not rounded, to microseconds: frame 90 at one and a half seconds starts its
  // line with "90 1.500000".
  const int length = std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 ".%06" PRIu64 " %016" PRIx64 "\n",
                                   frame.number, frame.time / Seconds, frame.time % Seconds / Microseconds, digest);
  AddLine(line, static_cast<size_t>(length));
}

void FilmSound(const int16_t* samples, size_t count, uint32_t rate) {
  SoundRate = rate;
  SoundSamples += count;
  // Samples are turned into bytes 256 at a time, low byte first, so the digest is the same
  // whatever the host's byte order.
  uint8_t bytes[512];
  while (count > 0) {
    const size_t take = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
    for (size_t i = 0; i < take; ++i) {
      const uint16_t sample = static_cast<uint16_t>(samples[i]);
      bytes[2 * i] = static_cast<uint8_t>(sample);
      bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    AddBytes(SoundDigest, bytes, 2 * take);
    samples += take;
    count -= take;
  }
}

FilmSummary SummariseFilm() {
  FilmSummary summary;
  summary.framesShown = FramesShown;
  summary.framesCounted = FramesCounted;
  // Finished on a copy, so that more lines can be added after a summary.
  Sha256State lines = LinesDigest;
  summary.framesDigest = FinishSha256(lines);
  summary.soundRate = SoundRate;
  summary.soundSamples = SoundSamples;
  summary.soundDigest = Hex(FinishBytes(SoundDigest));
  return summary;
}

std::string FilmText() { return FilmHeader() + Lines; }

bool StartFilmFile(const std::string& path) {
  FilmPath = path;
  FilmLostError = 0;
  FilmFileOpen = false;
  // A stream has no folder of its own to hold the lines: they wait in the current one.
  if (!OpenWorkFile(ReplaceableFile(path) ? path : "film", FilmLinesFile)) return false;
  FilmFileOpen = true;
  return true;
}

bool FinishFilmFile() {
  if (!FilmFileOpen) {
    // Gives the error that lost the film earlier, or EBADF when no film was open.
    errno = FilmLostError ? FilmLostError : EBADF;
    return false;
  }
  FilmFileOpen = false;
  WorkFile film;
  if (!OpenOutputFile(FilmPath, film)) {
    // Saved because discarding the work file may change errno before the caller reads it.
    const int error = errno;
    DiscardWorkFile(FilmLinesFile);
    errno = error;
    return false;
  }
  const std::string header = FilmHeader();
  errno = 0;
  const bool written = std::fwrite(header.data(), 1, header.size(), film.stream) == header.size() &&
                       CopyFilmLines(FilmLinesFile.stream, film.stream);
  // Taken before the discards for the same reason; it matters only when the write failed.
  const int error = errno ? errno : EIO;
  DiscardWorkFile(FilmLinesFile);
  if (!written) {
    DiscardWorkFile(film);
    errno = error;
    return false;
  }
  return CommitWorkFile(film);
}
