#pragma once
// fontconfig's match for a pattern, on which the Linux face lookup (FontLookup.cpp) is built.
#include <string>

// The file of the face matched for `pattern` ("sans-serif", "sans-serif:lang=ja"). With
// mustCover set, a match whose character set lacks that character is refused and "" returned
// (fontconfig falls back to faces that cannot show the text).
std::string FindFontconfigFile(const std::string& pattern, char32_t mustCover = 0);
