/*
 * Turns text into 32-bit integers by a strict left-to-right scan that yields the caller's default
 * instead of throwing, and formats numbers and error messages for display.
 */
#include "platform/SysUtils.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToIntDef(const std::string& text, std::int32_t def) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  // The prefix is looked for after the sign, so "-$10" gives -16.
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return def;  // no digit at all

  if (hex) {
    // Up to 32 bits are accepted unsigned; the sign then applies in 32-bit arithmetic.
    std::uint32_t value = 0;
    for (; i < n; ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return def;
      // A value above this would lose its top digit in the shift; leading zeros cost nothing, and
      // "$FFFFFFFF" gives -1.
      if (value > 0x0FFFFFFFu) return def;
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  // The magnitude may reach 2^31 for a negative number only.
  const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return def;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: with last digit 8, 214748364 exceeds
    // (2147483647 - 8) / 10 = 214748363 and is refused, while the negative limit admits it.
    if (value > (limit - digit) / 10u) return def;
    value = value * 10u + digit;
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string ErrorBoxText(const std::string& message) {
  // The cast makes bytes above 127, as in UTF-8 letters, compare high where char is signed; "?"
  // gains a stop, "!" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}
