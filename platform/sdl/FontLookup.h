#pragma once
// Where the faces the game draws with come from. Each system has its own lookup, chosen when
// the program is built: fontconfig on Linux (FontLookupFontconfig.cpp).
#include <string>

// The two faces: the title text's, and the message boxes' one that shows Japanese.
enum class TFontRole { Title, Japanese };

// The file of the face for that role, or "" when there is none. A Japanese face is one that
// really has the kana; a lookup that falls back to a face without them answers "".
std::string FindFontFile(TFontRole role);

// fontconfig only: the file of the face matched for `pattern` ("sans-serif",
// "sans-serif:lang=ja"). With mustCover set, a match whose character set lacks that character
// is refused and "" returned (fontconfig falls back to faces that cannot show the text).
std::string FindFontconfigFile(const std::string& pattern, char32_t mustCover = 0);
