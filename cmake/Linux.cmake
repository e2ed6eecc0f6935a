# The Linux desktop build (included by CMakeLists.txt when neither WIN32 nor EMSCRIPTEN is set):
# SDL2, SDL2_ttf, fontconfig and libX11 from the system, through pkg-config.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# SDL's X11 driver loads this same library: the program hooks a broken display connection there
# and tells the window manager what its windows are where SDL has no call for it.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
set(ZELVRAND_PLATFORM_LIBRARIES PkgConfig::SDL2 PkgConfig::SDL2TTF PkgConfig::FONTCONFIG
    PkgConfig::X11)

# The desktop's video output and message box, POSIX files, and the Linux desktop's own parts.
list(APPEND ZELVRAND_FOLDERS platform/desktop platform/posix platform/linux)
# The Linux build's tools besides the simulator: frame pacing in a real window, one message box
# as the game shows it (the launcher's), the pictures drawn from text, the menu's icons.
list(APPEND ZELVRAND_TOOLS zelvrand-pacing zelvrand-msgbox zelvrand-assets zelvrand-icon-png)
# The tests of what only POSIX systems have (tests/unit/posix/).
list(APPEND ZELVRAND_TEST_FOLDERS tests/unit/posix)
