#pragma once
// Where the faces the game draws with come from: the system's own lookup, one per system
// folder (platform/linux/ asks fontconfig, platform/win32/ the Windows fonts folder, platform/web/
// the page's bundled faces). The SDL backend opens what it answers.
#include <string>

// The two faces: the title text's, and the message boxes' one that shows Japanese.
enum class TFontRole { Title, Japanese };

// The file of the face for that role, or "" when there is none. A Japanese face is one that
// really has the kana; a lookup that falls back to a face without them answers "".
std::string FindFontFile(TFontRole role);
