# The Windows build: cross-built with MinGW-w64 (cmake/mingw-w64.cmake) on SDL2, SDL2_ttf and
# FreeType built from Debian's sources by scripts/lib/windows-deps.sh, everything linked into
# the programs, so that they run with no DLL beside them. scripts/windows.sh configures it as
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_PREFIX_PATH=DEPS
#         -DCMAKE_FIND_ROOT_PATH=DEPS -DZELVRAND_WINE=/usr/lib/wine/wine64 ...
# Included by CMakeLists.txt in place of cmake/Linux.cmake; its functions are called there.

enable_language(RC)
find_package(SDL2 REQUIRED CONFIG)
# Brings FreeType (Freetype::Freetype) with it.
find_package(SDL2_ttf REQUIRED CONFIG)

# FreeType also tells the face lookup which faces have which characters.
set(ZELVRAND_PLATFORM_LIBRARIES SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static Freetype::Freetype)

# The desktop's video output and message box, and Windows' own parts.
list(APPEND ZELVRAND_FOLDERS platform/desktop platform/win32)
# The simulator's file access in Windows' calls (its traces must be those of Linux); frame
# pacing in a real window, measured under Wine by tools/bench-windows.sh, with the process's
# clocks in Windows' calls.
set(ZELVRAND_SIM_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/win32/SimFiles.cpp)
list(APPEND ZELVRAND_TOOLS zelvrand-pacing)
set(ZELVRAND_PACING_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/win32/ProcessTimes.cpp)
# The Windows forms of the tests of the system's parts (the POSIX ones are Linux's alone).
list(APPEND ZELVRAND_TEST_FOLDERS tests/unit/win32)

target_compile_definitions(zelvrand_options INTERFACE
  # windows.h without its rarely used parts and without min and max as macros.
  WIN32_LEAN_AND_MEAN NOMINMAX
  # No main renamed to SDL_main: the programs' own main is the entry, as everywhere else.
  SDL_MAIN_HANDLED
  # printf's own formatting, as the C standard has it: the simulator's "%.17g" and "%lld" print
  # as they print on Linux.
  __USE_MINGW_ANSI_STDIO=1)
# The C and C++ run-time libraries and the threads go into every program. The linker's time
# stamp stays 0, so that two builds of the same sources give the same programs.
target_link_options(zelvrand_options INTERFACE -static -Wl,--no-insert-timestamp)
# No Google Benchmark for Windows.
set(ZELVRAND_BENCH OFF)

set(ZELVRAND_WINE "/usr/lib/wine/wine64" CACHE FILEPATH
    "Wine, which runs the cross-built tests (with WINEPREFIX from the environment)")

# The game: a window program with the icon (in every size Windows asks for, made from the
# program icon by tools/windows-icon.py) and its version as resources, and a manifest that
# declares UTF-8 as its code page, so that names in any language pass through the run-time
# library too.
function(zelvrand_windows_game target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/generated/zelvrand.rc)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(ZELVRAND_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/generated/zelvrand-windows.ico)
  add_custom_command(OUTPUT ${ZELVRAND_ICON_FILE}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools/windows-icon.py
            ${CMAKE_CURRENT_SOURCE_DIR}/assets/Zelvrand.ico ${ZELVRAND_ICON_FILE}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/windows-icon.py
            ${CMAKE_CURRENT_SOURCE_DIR}/assets/Zelvrand.ico
    COMMENT "The Windows icon in every size")
  set(ZELVRAND_MANIFEST_FILE ${CMAKE_CURRENT_SOURCE_DIR}/dist/windows/zelvrand.manifest)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/dist/windows/zelvrand.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc} ${ZELVRAND_ICON_FILE})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${ZELVRAND_ICON_FILE};${ZELVRAND_MANIFEST_FILE}")
endfunction()

# One test program is one ctest test, its cases run by one start of Wine. The Windows forms
# reach Windows' own calls through tests/unit/win32/support/.
function(zelvrand_windows_unit_test target)
  get_target_property(sources ${target} SOURCES)
  if(sources MATCHES "/tests/unit/win32/")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/win32/support/WinTest.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/win32/support)
  endif()
  add_test(NAME ${target} COMMAND ${ZELVRAND_WINE} $<TARGET_FILE:${target}>)
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 LABELS wine
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;WINEDEBUG=-all")
endfunction()
