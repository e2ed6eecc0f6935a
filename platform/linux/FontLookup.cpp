// The Linux form of the face lookup: fontconfig's matches for the two roles.
#include <fontconfig/fontconfig.h>

#include "platform/FontLookup.h"
#include "platform/linux/Fontconfig.h"

std::string FindFontconfigFile(const std::string& pattern, char32_t mustCover) {
  if (!FcInit()) return {};
  std::string result;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (pat == nullptr) return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match != nullptr) {
    FcChar8* file = nullptr;
    FcCharSet* chars = nullptr;
    const bool covers =
        mustCover == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                           FcCharSetHasChar(chars, mustCover));
    if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      result = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return result;
}

std::string FindFontFile(TFontRole role) {
  switch (role) {
    case TFontRole::Title:
      return FindFontconfigFile("sans-serif");
    case TFontRole::Japanese:
      // fontconfig answers a Japanese request with any face; only one that has the kana
      // (U+30D5) counts.
      return FindFontconfigFile("sans-serif:lang=ja", U'\u30D5');
  }
  return {};
}
