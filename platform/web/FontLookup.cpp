// The page's faces: the two bundled with it (tools/subset-fonts.sh), DejaVu Sans for the title
// and a Japanese gothic face. In a page the title face is in /fonts (fetched before the program
// starts; the boxes are drawn by the page, which loads the other one itself); under node they
// are in fonts/ beside the program's script.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/FontLookup.h"

namespace {

EM_JS(char*, FontFolder, (), {
  var folder = ENVIRONMENT_IS_NODE ? scriptDirectory + 'fonts/' : '/fonts/';
  return allocateUTF8(folder);
});

std::string FaceFile(const char* name) {
  const std::unique_ptr<char, decltype(&std::free)> folder(FontFolder(), &std::free);
  const std::string file = std::string(folder.get()) + name;
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? file : std::string();
}

}  // namespace

std::string FindFontFile(TFontRole role) {
  switch (role) {
    case TFontRole::Title:
      return FaceFile("ZelvrandSans.ttf");
    case TFontRole::Japanese:
      return FaceFile("ZelvrandGothic.ttf");
  }
  return {};
}
