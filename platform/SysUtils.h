#pragma once
// Number conversion and the text rule of the default error box, as the run-time library has them.
#include <cstdint>
#include <string>

// Reads a whole string as a 32-bit integer: spaces (0x20 only) in front, an optional sign, then
// decimal digits in the signed 32-bit range, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X" of up to 32 bits (taken as unsigned and wrapped, so "$FFFFFFFF" is -1). Anything
// else, nothing at all, or a value out of range gives def.
std::int32_t StrToIntDef(const std::string& text, std::int32_t def);

// Decimal digits with a leading "-" for negative values.
std::string IntToStr(std::int64_t value);

// The text the error box shows for an error's message: a full stop is appended when the last
// byte sorts after '.' (0x2E), so "…ません" gains one and "(0)" does not; "" stays "".
std::string ErrorBoxText(const std::string& message);
