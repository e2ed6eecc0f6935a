#!/usr/bin/env python3
"""Checks the layers of the game's library (docs/architecture.md) against its includes.

    check-layers.py [SOURCE_DIR]

Every #include of every file under game/, input/ and platform/ must be one its folder's rule
allows, and every .cpp file there must be named in its folder's sources.cmake (and every file
named there must exist). Prints one line per fault, FILE:LINE first, and exits with 1 when
there is any; prints nothing and exits with 0 otherwise.
"""

import os
import re
import sys

# What an angle-bracket include is, by its name. A name with no extension is the C++ standard
# library's, which every folder may use.
LIBRARIES = [
    ("SDL", re.compile(r"^SDL[^/]*\.h$")),
    ("X11", re.compile(r"^X11/")),
    ("fontconfig", re.compile(r"^fontconfig/")),
    ("FreeType", re.compile(r"^(ft2build\.h|freetype/)")),
    ("emscripten", re.compile(r"^emscripten(\.h$|/)")),
    ("GoogleTest", re.compile(r"^(gtest|gmock)/")),
]
SYSTEM = "the system's C headers"  # every other name with an extension: <unistd.h>, <windows.h>

# Folder: (the project folders it may include, single headers of other folders it may include,
# the libraries it may include). Folders are named from the top of the tree; "platform" is the
# stand-ins' own folder, not its sub-folders.
STANDINS = "platform"
RULES = {
    # The game and its input component talk to the stand-ins only.
    "game": ({"game", "input", STANDINS}, set(), set()),
    "input": ({"input", STANDINS}, set(), set()),
    # The stand-ins and their interfaces to what is beneath them: no system, no SDL, no game.
    STANDINS: ({STANDINS}, set(), set()),
    # The SDL backend is every system's: it includes no system's headers of its own.
    "platform/sdl": ({STANDINS, "platform/sdl"}, set(), {"SDL"}),
    # The desktop's and the page's forms of the video output and the message box build on it.
    "platform/desktop": ({STANDINS, "platform/sdl", "platform/desktop"}, set(), {"SDL"}),
    "platform/web": ({STANDINS, "platform/sdl", "platform/web"}, set(),
                     {"SDL", "emscripten", SYSTEM}),
    # The system folders implement the stand-ins' system interfaces (platform/*.h) and, where
    # they work on SDL's windows, the backend's window-system hooks; nothing else of a backend.
    "platform/posix": ({STANDINS, "platform/posix"}, set(), {SYSTEM}),
    "platform/linux": ({STANDINS, "platform/linux"}, {"platform/sdl/WindowSystem.h"},
                       {"SDL", "X11", "fontconfig", SYSTEM}),
    "platform/win32": ({STANDINS, "platform/win32"}, {"platform/sdl/WindowSystem.h"},
                       {"SDL", "FreeType", SYSTEM}),
}
# The program's entry: built into the program, not the library.
PROGRAM_FILES = {"game/Zelvrand.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:<([^>]+)>|"([^"]+)"|([A-Za-z_][A-Za-z0-9_]*))')
CHECKED_TOP = ("game", "input", "platform")


def library_of(name):
    if "." not in os.path.basename(name):
        return None
    for library, pattern in LIBRARIES:
        if pattern.search(name):
            return library
    return SYSTEM


def describe(folder):
    folders, headers, libraries = RULES[folder]
    parts = ["the C++ standard library"]
    parts += sorted(f + "/" + (" (the stand-ins)" if f == STANDINS else "") for f in folders)
    parts += sorted(headers) + sorted(libraries)
    return ", ".join(parts)


def check_includes(root, path, folder, faults):
    folders, headers, libraries = RULES[folder]
    last_library = None
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            angle, quoted, macro = m.groups()
            where = f"{path}:{number}: #include {line.split('include', 1)[1].strip()}"
            if macro:
                # A header named by a macro (FreeType's FT_FREETYPE_H) belongs to the library
                # whose header defined the macro, included just before.
                if last_library is None:
                    faults.append(f"{where}: a header named by a macro with no library before it")
                continue
            if angle:
                library = library_of(angle)
                last_library = library
                if library is not None and library not in libraries:
                    faults.append(f"{where}: {folder}/ may not include {library}; "
                                  f"it may include {describe(folder)}")
                continue
            target = os.path.normpath(quoted)
            target_folder = os.path.dirname(target)
            if not target_folder:
                faults.append(f"{where}: name project headers from the top of the tree "
                              f"(\"platform/Forms.h\")")
                continue
            if target_folder not in folders and target not in headers:
                faults.append(f"{where}: {folder}/ may not include {target_folder}/; "
                              f"it may include {describe(folder)}")
            elif not os.path.isfile(os.path.join(root, target)):
                faults.append(f"{where}: no such file")


def listed_sources(root, folder):
    """The .cpp files that folder/sources.cmake names, with the line naming each; None when the
    folder has no such file."""
    path = os.path.join(root, folder, "sources.cmake")
    if not os.path.isfile(path):
        return None
    listed = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            code = line.split("#", 1)[0]
            for name in re.findall(r"[A-Za-z0-9_./-]+\.cpp", code):
                listed[name] = number
    return listed


def check(root):
    faults = []
    for top in CHECKED_TOP:
        for folder_path, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            folder = os.path.relpath(folder_path, root).replace(os.sep, "/")
            sources = sorted(f for f in files if f.endswith((".cpp", ".h")))
            if folder not in RULES:
                if sources:
                    faults.append(f"{folder}/: a folder of sources with no layer rule "
                                  f"(tools/check-layers.py, docs/architecture.md)")
                continue
            for name in sources:
                check_includes(root, f"{folder}/{name}", folder, faults)
            cpp = {f for f in sources if f.endswith(".cpp") and f"{folder}/{f}" not in PROGRAM_FILES}
            listed = listed_sources(root, folder)
            if listed is None:
                if cpp:
                    faults.append(f"{folder}/: no sources.cmake to list its sources")
                continue
            for name in sorted(cpp - listed.keys()):
                faults.append(f"{folder}/{name}: not in {folder}/sources.cmake, so no build "
                              f"compiles it")
            for name in sorted(listed.keys() - cpp):
                faults.append(f"{folder}/sources.cmake:{listed[name]}: names {name}, which is "
                              f"not in {folder}/")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
