#include "hosts/common/wav.h"

#include <cerrno>
#include <cstdio>

#include "machine/seam.h"
#include "os/work_file.h"

namespace {
// Written as a work file that takes the place of the named file at the end of the run.
WorkFile WavFile;
std::string WavPath;
std::FILE* Wav = nullptr;
uint32_t Rate = 0;
uint64_t WavSamples = 0;

// A WAV file that cannot be written ends the run: nothing is kept of it.
void LoseWav() {
  const int error = errno ? errno : EIO;
  DiscardWorkFile(WavFile);
  Wav = nullptr;
  ReportOutputLost("PC_AUDIO", WavPath, error);
}

void PutLittleEndian(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

// The sizes a stream's header gives while they are unknown, as streaming tools expect them:
// read on to the end.
constexpr uint32_t UnknownSize = 0xFFFFFFFF;

// The 44-byte header of a mono 16-bit PCM file; sizes filled in by CloseWav.
void WriteWavHeader(std::FILE* file, uint32_t rate, uint32_t dataBytes) {
  std::fwrite("RIFF", 1, 4, file);
  PutLittleEndian(file, dataBytes == UnknownSize ? UnknownSize : 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  PutLittleEndian(file, 16, 4);        // format chunk size
  PutLittleEndian(file, 1, 2);         // PCM
  PutLittleEndian(file, 1, 2);         // mono
  PutLittleEndian(file, rate, 4);
  PutLittleEndian(file, rate * 2, 4);  // bytes a second
  PutLittleEndian(file, 2, 2);         // bytes a sample frame
  PutLittleEndian(file, 16, 2);        // bits a sample
  std::fwrite("data", 1, 4, file);
  PutLittleEndian(file, dataBytes, 4);
}
}  // namespace

bool OpenWav(const std::string& path, uint32_t rate) {
  CloseWav();
  if (!OpenOutputFile(path, WavFile)) return false;
  Wav = WavFile.stream;
  WavPath = path;
  Rate = rate;
  WavSamples = 0;
  WriteWavHeader(Wav, Rate, WavFile.streamed ? UnknownSize : 0);
  return true;
}

void WriteWavSamples(const int16_t* samples, size_t count) {
  if (!Wav) return;
  errno = 0;
  uint8_t bytes[1024];
  for (size_t done = 0; done < count;) {
    const size_t take = count - done < sizeof bytes / 2 ? count - done : sizeof bytes / 2;
    for (size_t i = 0; i < take; ++i) {
      const uint16_t sample = static_cast<uint16_t>(samples[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(sample);
      bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    std::fwrite(bytes, 1, 2 * take, Wav);
    done += take;
  }
  WavSamples += count;
  if (std::ferror(Wav)) LoseWav();
}

void CloseWav() {
  if (!Wav) return;
  const uint64_t bytes = WavSamples * 2;
  errno = 0;
  // A stream that cannot go back keeps its header of unknown sizes.
  if (!WavFile.streamed || WavFile.seekable) {
    if (fseeko(Wav, static_cast<off_t>(WavFile.start), SEEK_SET) != 0) return LoseWav();
    WriteWavHeader(Wav, Rate, bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<uint32_t>(bytes));
  }
  Wav = nullptr;
  if (!CommitWorkFile(WavFile)) ReportOutputLost("PC_AUDIO", WavPath, errno);
}
