// The small text operations with which both programs build the numbers they show.
#pragma once
#include <cstdint>
#include <string>

#include "common/real48.h"

// The number in decimal, a minus sign in front of a negative one, nothing else.
std::string NumberText(int32_t number);
// The text with fill characters put in front of it (PadLeft) or behind it (PadRight) until it
// is `width` long; a text already that long or longer comes back unchanged.
std::string PadLeft(const std::string& text, int width, char fill);
std::string PadRight(const std::string& text, int width, char fill);
// The number with exactly two decimals, rounded upwards from a third decimal of 5, at most
// 11 characters (a longer text keeps its first 11): 0.00, 5.40, 123.46.
std::string TimeText(Real48 value);
