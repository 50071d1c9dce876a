/*
 * Turns integers and Real48 values into text and pads text to a width.
 */
#include "common/number_text.h"

namespace {
constexpr size_t TimeTextLength = 11;
}

std::string NumberText(int32_t number) { return std::to_string(number); }

std::string PadLeft(const std::string& text, int width, char fill) {
  // Compared as int, so a negative width returns the text unchanged.
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<size_t>(width) - text.size(), fill) + text;
}

std::string PadRight(const std::string& text, int width, char fill) {
  if (static_cast<int>(text.size()) >= width) return text;
  return text + std::string(static_cast<size_t>(width) - text.size(), fill);
}

// The cut can drop a decimal: 123456789.25 becomes 123456789.2.
std::string TimeText(Real48 value) { return Real48FixedText(value, 2).substr(0, TimeTextLength); }
