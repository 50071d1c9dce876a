// Real48 arithmetic, done in integers on the 40-bit mantissa (the leading 1 made explicit), so
// every result is exact to the format: each operation forms the exact result (or enough of it,
// with a sticky bit for what lies below) and rounds it once to 40 significant bits, halves to
// even. Magnitudes beyond the format saturate at its largest value; those below its smallest
// become 0.
#include "common/real48.h"

#include <cmath>
#include <utility>

// Multiplication that also tells when the product is beyond the format.
static Real48 MultiplyReal48(Real48 a, Real48 b, bool* outOfRange);

namespace {

constexpr int ExponentBias = 129;
constexpr int FractionBits = 39;
constexpr int MantissaBits = 40;
constexpr uint64_t MantissaLead = uint64_t{1} << FractionBits;
constexpr uint64_t FractionMask = MantissaLead - 1;
constexpr int PowerOffset = ExponentBias + FractionBits;  // value = mantissa * 2^(e - 168)

// A Real48 taken apart: value = (-1)^negative * mantissa * 2^power, mantissa in [2^39, 2^40),
// or 0 when mantissa is 0.
struct Real48Parts {
  bool negative = false;
  int power = 0;
  uint64_t mantissa = 0;
};

Real48Parts UnpackReal48(Real48 value) {
  Real48Parts parts;
  if (value.bytes[0] == 0) return parts;
  parts.negative = (value.bytes[5] & 0x80) != 0;
  parts.power = value.bytes[0] - PowerOffset;
  uint64_t fraction = value.bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = fraction << 8 | value.bytes[i];
  parts.mantissa = MantissaLead | fraction;
  return parts;
}

Real48 LargestReal48(bool negative) {
  Real48 value;
  value.bytes[0] = 0xFF;
  for (int i = 1; i <= 4; ++i) value.bytes[i] = 0xFF;
  value.bytes[5] = negative ? 0xFF : 0x7F;
  return value;
}

int TopBit(uint64_t bits) {
  int top = 63;
  while ((bits >> top) == 0) --top;
  return top;
}

// Rounds (-1)^negative * bits * 2^power to the format. The lowest bit of `bits` may carry the
// sticky information of what was cut off below it, as long as at least two bits lie below the
// rounding point whenever there was something cut off.
// Sets *outOfRange when the magnitude is beyond the largest of the format (it then saturates).
Real48 PackReal48(bool negative, int power, uint64_t bits, bool* outOfRange = nullptr) {
  if (bits == 0) return Real48{};
  int top = TopBit(bits);
  if (top > FractionBits) {
    int shift = top - FractionBits;
    uint64_t rest = bits & ((uint64_t{1} << shift) - 1);
    uint64_t half = uint64_t{1} << (shift - 1);
    bits >>= shift;
    power += shift;
    if (rest > half || (rest == half && (bits & 1))) {
      ++bits;
      if (bits >> MantissaBits) {
        bits >>= 1;
        ++power;
      }
    }
  } else {
    bits <<= FractionBits - top;
    power -= FractionBits - top;
  }
  int exponent = power + PowerOffset;
  if (exponent < 1) return Real48{};
  if (exponent > 255) {
    if (outOfRange != nullptr) *outOfRange = true;
    return LargestReal48(negative);
  }
  Real48 value;
  value.bytes[0] = static_cast<uint8_t>(exponent);
  uint64_t fraction = bits & FractionMask;
  for (int i = 1; i <= 5; ++i) {
    value.bytes[i] = static_cast<uint8_t>(fraction);
    fraction >>= 8;
  }
  if (negative) value.bytes[5] |= 0x80;
  return value;
}

// Shifts right, folding every bit shifted out into the lowest bit of the result.
uint64_t ShiftRightSticky(uint64_t bits, int shift) {
  if (shift <= 0) return bits;
  if (shift >= 64) return bits != 0 ? 1 : 0;
  uint64_t lost = bits & ((uint64_t{1} << shift) - 1);
  return (bits >> shift) | (lost != 0 ? 1 : 0);
}

// Guard bits kept below the mantissa while adding: the aligned mantissas sit at bit 62.
constexpr int AddGuardBits = 23;

Real48 AddParts(Real48Parts a, Real48Parts b) {
  if (a.mantissa == 0) return PackReal48(b.negative, b.power, b.mantissa);
  if (b.mantissa == 0) return PackReal48(a.negative, a.power, a.mantissa);
  if (a.power < b.power || (a.power == b.power && a.mantissa < b.mantissa)) std::swap(a, b);
  // Now |a| >= |b|.
  uint64_t large = a.mantissa << AddGuardBits;
  uint64_t small = ShiftRightSticky(b.mantissa << AddGuardBits, a.power - b.power);
  int power = a.power - AddGuardBits;
  if (a.negative == b.negative) return PackReal48(a.negative, power, large + small);
  return PackReal48(a.negative, power, large - small);
}

// The integer part of |value| (truncated, or rounded with halves away from zero) with its sign,
// saturated at the 32-bit range.
int32_t Real48ToInteger(Real48 value, bool rounded) {
  Real48Parts parts = UnpackReal48(value);
  if (parts.mantissa == 0) return 0;
  int64_t magnitude = 0;
  if (parts.power >= 31 - FractionBits) {
    magnitude = int64_t{1} << 31;  // 2^31 or more
  } else if (-parts.power <= MantissaBits + 1) {
    int shift = -parts.power;
    uint64_t bits = parts.mantissa;
    if (rounded) bits += uint64_t{1} << (shift - 1);
    magnitude = static_cast<int64_t>(bits >> shift);
  }
  if (parts.negative) return static_cast<int32_t>(-magnitude);  // -2^31 is in range
  return static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}

Real48 Real48FromUnsigned(bool negative, uint64_t magnitude) {
  return PackReal48(negative, 0, magnitude);
}

// 10^count as a Real48, count 0 to 38 (exact up to 10^17, correctly rounded up to 10^19,
// then within a few units of the last place).
Real48 PowerOfTen(int count) {
  uint64_t exact = 1;
  int done = 0;
  while (done < count && done < 19) {
    exact *= 10;
    ++done;
  }
  Real48 value = Real48FromUnsigned(false, exact);
  Real48 ten = Real48FromInteger(10);
  for (; done < count; ++done) value = Real48Multiply(value, ten);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of bits * 2^shift (shift >= 0), exactly.
std::string DecimalDigits(uint64_t bits, int shift) {
  std::string digits;  // least significant first
  do {
    digits.push_back(static_cast<char>('0' + bits % 10));
    bits /= 10;
  } while (bits != 0);
  for (int i = 0; i < shift; ++i) {
    int carry = 0;
    for (char& digit : digits) {
      int doubled = (digit - '0') * 2 + carry;
      digit = static_cast<char>('0' + doubled % 10);
      carry = doubled / 10;
    }
    if (carry) digits.push_back('1');
  }
  return std::string(digits.rbegin(), digits.rend());
}

}  // namespace

Real48 Real48FromInteger(int32_t value) {
  int64_t wide = value;
  return Real48FromUnsigned(wide < 0, static_cast<uint64_t>(wide < 0 ? -wide : wide));
}

Real48 Real48Add(Real48 a, Real48 b) { return AddParts(UnpackReal48(a), UnpackReal48(b)); }

Real48 Real48Subtract(Real48 a, Real48 b) {
  Real48Parts negated = UnpackReal48(b);
  negated.negative = !negated.negative;
  return AddParts(UnpackReal48(a), negated);
}

Real48 Real48Multiply(Real48 a, Real48 b) { return MultiplyReal48(a, b, nullptr); }

static Real48 MultiplyReal48(Real48 a, Real48 b, bool* outOfRange) {
  Real48Parts x = UnpackReal48(a);
  Real48Parts y = UnpackReal48(b);
  if (x.mantissa == 0 || y.mantissa == 0) return Real48{};
  // The 80-bit product from 20-bit halves: high * 2^40 + low.
  constexpr uint64_t HalfMask = (uint64_t{1} << 20) - 1;
  uint64_t x1 = x.mantissa >> 20, x0 = x.mantissa & HalfMask;
  uint64_t y1 = y.mantissa >> 20, y0 = y.mantissa & HalfMask;
  uint64_t middle = x1 * y0 + x0 * y1;
  uint64_t low = x0 * y0 + ((middle & HalfMask) << 20);
  uint64_t high = x1 * y1 + (middle >> 20) + (low >> 40);
  low &= (uint64_t{1} << 40) - 1;
  // Keep the top 63 bits, the rest folded into a sticky bit.
  constexpr int LowKept = 23;
  uint64_t bits = high << LowKept | ShiftRightSticky(low, 40 - LowKept);
  return PackReal48(x.negative != y.negative, x.power + y.power + 40 - LowKept, bits, outOfRange);
}

Real48 Real48Divide(Real48 a, Real48 b) {
  Real48Parts x = UnpackReal48(a);
  Real48Parts y = UnpackReal48(b);
  if (x.mantissa == 0) return Real48{};
  if (y.mantissa == 0) return LargestReal48(x.negative);  // never asked for; keep it defined
  // Long division: 62 quotient bits of x / y * 2^61, the remainder as a sticky bit.
  constexpr int QuotientBits = 62;
  uint64_t remainder = x.mantissa;
  uint64_t quotient = 0;
  for (int i = 0; i < QuotientBits; ++i) {
    quotient <<= 1;
    if (remainder >= y.mantissa) {
      remainder -= y.mantissa;
      quotient |= 1;
    }
    remainder <<= 1;
  }
  quotient |= remainder != 0 ? 1 : 0;
  return PackReal48(x.negative != y.negative, x.power - y.power - (QuotientBits - 1), quotient);
}

int Real48Compare(Real48 a, Real48 b) {
  Real48Parts x = UnpackReal48(a);
  Real48Parts y = UnpackReal48(b);
  int signX = x.mantissa == 0 ? 0 : (x.negative ? -1 : 1);
  int signY = y.mantissa == 0 ? 0 : (y.negative ? -1 : 1);
  if (signX != signY) return signX < signY ? -1 : 1;
  if (signX == 0) return 0;
  int magnitude = 0;
  if (x.power != y.power) {
    magnitude = x.power < y.power ? -1 : 1;
  } else if (x.mantissa != y.mantissa) {
    magnitude = x.mantissa < y.mantissa ? -1 : 1;
  }
  return signX * magnitude;
}

bool Real48IsZero(Real48 value) { return value.bytes[0] == 0; }

int32_t Real48Round(Real48 value) { return Real48ToInteger(value, true); }

int32_t Real48Trunc(Real48 value) { return Real48ToInteger(value, false); }

bool Real48Parse(const std::string& text, Real48& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Up to 19 significant digits in an integer; further digits only move the decimal exponent
  // (those after the 19th are below what the format holds).
  uint64_t digits = 0;
  int significant = 0;
  int scale = 0;
  int digitCount = 0;
  auto takeDigit = [&](char c, bool afterPoint) {
    ++digitCount;
    if (significant == 0 && c == '0') {
      if (afterPoint) --scale;
      return;
    }
    if (significant < 19) {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++significant;
      if (afterPoint) --scale;
    } else if (!afterPoint) {
      ++scale;
    }
  };
  while (at < text.size() && IsDigit(text[at])) takeDigit(text[at++], false);
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) takeDigit(text[at++], true);
  }
  if (digitCount == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponentNegative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponentNegative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at])) return false;
    int exponent = 0;
    while (at < text.size() && IsDigit(text[at])) {
      if (exponent < 10000) exponent = exponent * 10 + (text[at] - '0');
      ++at;
    }
    scale += exponentNegative ? -exponent : exponent;
  }
  if (at != text.size()) return false;
  if (digits == 0) {
    value = Real48{};
    return true;
  }
  // Any nonzero digits times 10^39 or more are beyond the format; below 10^-80 they are 0.
  if (scale > 38) return false;
  if (scale < -80) {
    value = Real48{};
    return true;
  }
  Real48 number = Real48FromUnsigned(negative, digits);
  bool outOfRange = false;
  if (scale >= 0) {
    number = MultiplyReal48(number, PowerOfTen(scale), &outOfRange);
  } else {
    // 10^38 is the largest power of ten the format holds.
    if (scale < -38) {
      number = Real48Divide(number, PowerOfTen(38));
      scale += 38;
    }
    number = Real48Divide(number, PowerOfTen(-scale));
  }
  if (outOfRange) return false;
  value = number;
  return true;
}

double Real48ToDouble(Real48 value) {
  Real48Parts parts = UnpackReal48(value);
  double magnitude = std::ldexp(static_cast<double>(parts.mantissa), parts.power);
  return parts.negative ? -magnitude : magnitude;
}

Real48 Real48FromDouble(double value) {
  if (value == 0 || std::isnan(value)) return Real48{};
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return LargestReal48(negative);
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  // 53 bits of the double as an integer, rounded to 40 by the packing.
  uint64_t bits = static_cast<uint64_t>(std::ldexp(fraction, 53));
  return PackReal48(negative, exponent - 53, bits);
}

std::string Real48FixedText(Real48 value, int decimals) {
  Real48Parts parts = UnpackReal48(value);
  decimals = decimals < 0 ? 0 : (decimals > 6 ? 6 : decimals);
  uint64_t scaleFactor = 1;
  for (int i = 0; i < decimals; ++i) scaleFactor *= 10;
  // |value| * 10^decimals = mantissa * scaleFactor * 2^power, rounded half up at the last
  // decimal, as exact decimal digits.
  std::string digits;
  if (parts.mantissa == 0) {
    digits = "0";
  } else if (parts.power >= 0) {
    digits = DecimalDigits(parts.mantissa * scaleFactor, parts.power);
  } else {
    // mantissa * scaleFactor stays below 2^60 for up to 6 decimals.
    uint64_t scaled = parts.mantissa * scaleFactor;
    int shift = -parts.power;
    uint64_t rounded = shift > 62 ? 0 : (scaled + (uint64_t{1} << (shift - 1))) >> shift;
    digits = DecimalDigits(rounded, 0);
  }
  if (digits.size() < static_cast<size_t>(decimals) + 1) {
    digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  }
  std::string text = parts.negative ? "-" : "";
  text += digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  if (decimals > 0) {
    text += '.';
    text += digits.substr(digits.size() - static_cast<size_t>(decimals));
  }
  return text;
}
