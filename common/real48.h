// Real48: the six-byte floating-point number of both programs and of the high-score file.
// Byte 0 the exponent (bias 129, 0 means the value 0), bytes 1-5 the 39-bit fraction from the
// least significant byte up, the sign in bit 7 of byte 5. Arithmetic rounds to 40 significant
// bits.
#pragma once
#include <cstdint>
#include <string>

struct Real48 {
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
};

Real48 Real48FromInteger(int32_t value);
Real48 Real48Add(Real48 a, Real48 b);
Real48 Real48Subtract(Real48 a, Real48 b);
Real48 Real48Multiply(Real48 a, Real48 b);
Real48 Real48Divide(Real48 a, Real48 b);  // callers never divide by 0
int Real48Compare(Real48 a, Real48 b);    // -1, 0 or +1
bool Real48IsZero(Real48 value);
// Round: to the nearest integer, halves away from zero. Trunc: toward zero. Both saturate at
// the 32-bit range.
int32_t Real48Round(Real48 value);
int32_t Real48Trunc(Real48 value);
// A decimal number such as "1", "-2.5", "0.75", "1e3"; false when the text is not a number.
bool Real48Parse(const std::string& text, Real48& value);
// Exact conversions for tools and tests (the programs themselves never use double).
double Real48ToDouble(Real48 value);
Real48 Real48FromDouble(double value);
// The number as a fixed-point text with exactly `decimals` (0 to 6) digits after the point,
// rounded at the last one (upwards from half, on the exact stored value): a minus sign for a
// negative number, the whole part without leading zeros. TimeText builds on it.
std::string Real48FixedText(Real48 value, int decimals);
