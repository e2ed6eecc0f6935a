#pragma once
// One input of the high-score reading: the bytes of "Lank.dat" split into lines, line 0 read
// and converted with the default 1. Returns what went wrong, or "" when every rule held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/SysUtils.h"

inline std::string CheckLankDat(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TStringList list;
  list.SetText(bytes);

  const std::size_t textEnd = bytes.find('\0');
  const bool noText = bytes.empty() || textEnd == 0;
  if (noText != (list.Count() == 0)) return "line count does not match the text before NUL";
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Get(i).find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      return "a line holds a break or a NUL";
  }
  // Writing the lines out and reading them back gives the same lines.
  TStringList again;
  again.SetText(list.Text());
  if (again.Count() != list.Count()) return "lines change when written and read back";
  for (int i = 0; i < list.Count(); ++i)
    if (again.Get(i) != list.Get(i)) return "lines change when written and read back";

  std::string line0;
  try {
    line0 = list.Get(0);
  } catch (const EStringListError&) {
    return list.Count() == 0 ? "" : "line 0 refused in a list that has it";
  }
  const std::int32_t one = StrToIntDef(line0, 1);
  const std::int32_t two = StrToIntDef(line0, 2);
  if (one != two && !(one == 1 && two == 2)) return "the default leaks into a number read";
  if (one == two) {
    // A number read is written back in decimal and read as the same number.
    if (StrToIntDef(IntToStr(one), one ^ 1) != one) return "decimal form does not read back";
    const std::uint8_t highScore = static_cast<std::uint8_t>(one & 0xFF);
    if (StrToIntDef(IntToStr(highScore), -1) != highScore) return "stored level does not read back";
  }
  return "";
}
