// Code page 437 as Unicode, for hosts that show the text screen as text.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point of a code-page-437 character (the control codes as their pictures).
char32_t Cp437ToUnicode(uint8_t character);
// The UTF-8 form of a code-page-437 character.
std::string Cp437ToUtf8(uint8_t character);
