// The Windows form of the face lookup: a face of the Windows fonts folder where there is one
// that fits, else the face the game carries beside its executable. Every face is opened and
// asked for a character of its role first, so that a damaged file or a face without the kana
// is never taken.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/FontLookup.h"
#include "platform/System.h"
#include "platform/win32/Text.h"

namespace {

std::wstring FontsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path) == S_OK) folder = path;
  ::CoTaskMemFree(path);
  if (!folder.empty()) return folder;
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(windows, length) + L"\\Fonts";
}

// Whether the first face of the font file (the one the text renderer opens) has a glyph for
// `character`. The file is mapped, not read, since a collection of faces can be large.
bool FaceCovers(const std::wstring& path, char32_t character) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool covers = false;
  LARGE_INTEGER size{};
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      size.QuadPart < (LONGLONG{1} << 31)) {
    if (const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      if (const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
          FT_Face face = nullptr;
          if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(view),
                                 static_cast<FT_Long>(size.QuadPart), 0, &face) == 0) {
            covers = FT_Get_Char_Index(face, character) != 0;
            FT_Done_Face(face);
          }
          FT_Done_FreeType(library);
        }
        ::UnmapViewOfFile(view);
      }
      ::CloseHandle(mapping);
    }
  }
  ::CloseHandle(file);
  return covers;
}

// The first of the files that has `character`, as UTF-8; "" when none has.
std::string FirstCovering(const std::vector<std::wstring>& files, char32_t character) {
  for (const std::wstring& file : files)
    if (FaceCovers(file, character)) return Utf8Text(file);
  return {};
}

}  // namespace

std::string FindFontFile(TFontRole role) {
  std::vector<std::wstring> files;
  const std::wstring fonts = FontsFolder();
  const std::wstring beside = WideText(ExecutableFolder());
  auto add = [&files](const std::wstring& folder, const wchar_t* name) {
    if (!folder.empty()) files.push_back(folder + L"\\" + name);
  };
  switch (role) {
    case TFontRole::Title:
      // The face the title is drawn with elsewhere, where the player installed it; else the
      // cut-down copy of it that comes with the game; without that, Windows' own sans-serif.
      add(fonts, L"DejaVuSans.ttf");
      add(beside, L"ZelvrandSans.ttf");
      for (const wchar_t* name : {L"segoeui.ttf", L"arial.ttf", L"tahoma.ttf"}) add(fonts, name);
      return FirstCovering(files, U'Z');
    case TFontRole::Japanese:
      // Windows' own Japanese faces, MS Gothic first, whose metrics the game's own face
      // shares; then the game's own. Only a face that has the kana (U+30D5) counts.
      add(fonts, L"msgothic.ttc");
      add(fonts, L"YuGothR.ttc");
      add(fonts, L"meiryo.ttc");
      add(beside, L"ZelvrandGothic.ttf");
      return FirstCovering(files, U'\u30D5');
  }
  return {};
}
