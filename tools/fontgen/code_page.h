// Code page 437: the Unicode characters that the PC's 256 character codes show.
#pragma once
#include <cstdint>
#include <vector>

// The characters that stand for a code, the usual one first, then others that fonts use for
// the same shape. Code 0 has none (it is always blank).
std::vector<char32_t> CodePageCharacters(int code);
