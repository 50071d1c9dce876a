// The voice driver file, CT-VOICE.DRV, of our own format: what a program that loads it (and the
// tool that writes it) knows of it. The Sound Blaster's driver functions are listed in
// hardware/soundblaster.h; the machine serves them when a block holding this image is called.
#pragma once
#include <cstddef>
#include <cstdint>

// The driver file of our own format: a far return (so that code that does not know the driver
// simply returns), the signature text, then the version word, then a line of text for people who
// look into the file.
constexpr uint8_t VoiceDriverSignature[] = {0xCB, 'P', 'C', ' ', 'V', 'O', 'I', 'C', 'E',
                                            ' ', 'D', 'R', 'I', 'V', 'E', 'R', 0x1A};
constexpr size_t VoiceDriverSignatureLength = sizeof(VoiceDriverSignature);
constexpr uint16_t VoiceDriverVersion = 0x0100;
constexpr char VoiceDriverNote[] =
    "Voice driver for the Sound Blaster card. Its functions are served by the machine.\r\n";
constexpr size_t VoiceDriverImageSize =
    VoiceDriverSignatureLength + 2 + sizeof(VoiceDriverNote) - 1 + 1;

// Fills `image` (VoiceDriverImageSize bytes) with the driver file's bytes.
inline void BuildVoiceDriverImage(uint8_t* image) {
  size_t at = 0;
  for (uint8_t byte : VoiceDriverSignature) image[at++] = byte;
  image[at++] = static_cast<uint8_t>(VoiceDriverVersion & 0xFF);
  image[at++] = static_cast<uint8_t>(VoiceDriverVersion >> 8);
  for (size_t i = 0; i + 1 < sizeof(VoiceDriverNote); ++i)
    image[at++] = static_cast<uint8_t>(VoiceDriverNote[i]);
  image[at++] = 0x1A;
}

// True when `image` (at least VoiceDriverSignatureLength bytes) begins with the driver's
// signature, of any version.
inline bool IsVoiceDriverImage(const uint8_t* image) {
  for (size_t i = 0; i < VoiceDriverSignatureLength; ++i)
    if (image[i] != VoiceDriverSignature[i]) return false;
  return true;
}
