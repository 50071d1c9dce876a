// voicedriver: writes the voice driver file CT-VOICE.DRV (our own small format, defined with
// the card in machine/hardware/soundblaster.h).
//   voicedriver <output file>
#include <cstdio>

#include "machine/voice_driver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: voicedriver <output file>\n");
    return 2;
  }
  uint8_t image[VoiceDriverImageSize];
  BuildVoiceDriverImage(image);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::fprintf(stderr, "voicedriver: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(image, 1, sizeof image, file) == sizeof image;
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "voicedriver: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
