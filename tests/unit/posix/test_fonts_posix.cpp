// The Linux face lookup's ground: fontconfig's match is taken only when the face it gives has
// the character asked for, since fontconfig falls back to any face (Windows' lookup has its own
// test: win32/test_system_win32.cpp).
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/Fontconfig.h"

namespace {

TEST(Fontconfig, AMatchCountsOnlyWhenItsFaceHasTheCharacter) {
  struct TCase {
    const char* Pattern;
    char32_t MustCover;
    bool Found;
  };
  const TCase cases[] = {
      {"sans-serif", 0, true},
      {"sans-serif", U'A', true},
      {"sans-serif:lang=ja", U'\u30D5', true},
      // No face has it: fontconfig still names one, which is refused.
      {"sans-serif", U'\U0010FFFD', false},
      {"sans-serif:lang=ja", U'\U0010FFFD', false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(!FindFontconfigFile(c.Pattern, c.MustCover).empty(), c.Found)
        << c.Pattern << " U+" << std::hex << static_cast<unsigned>(c.MustCover);
}

}  // namespace
