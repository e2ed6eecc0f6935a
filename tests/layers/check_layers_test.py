#!/usr/bin/env python3
"""The layer check (tools/check-layers.py) on copies of the game's sources: the tree as it is
passes, and each deliberate fault below makes it fail, naming the file and line.

    check_layers_test.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.abspath(sys.argv[1])
CHECK = os.path.join(SOURCE_DIR, "tools", "check-layers.py")

# (what is done to the copy, file, the line added at its top or None to write a new file,
# what the report must say)
FAULTS = [
    ("a game file including SDL", "game/Unit1.cpp", "#include <SDL.h>",
     "game/Unit1.cpp:1: #include <SDL.h>: game/ may not include SDL"),
    ("the input component including the backend", "input/Quorex.cpp",
     '#include "platform/sdl/Window.h"',
     "input/Quorex.cpp:1: #include \"platform/sdl/Window.h\": input/ may not include platform/sdl/"),
    ("the game including a system folder", "game/Unit1Actors.cpp", '#include "platform/posix/x.h"',
     "game/Unit1Actors.cpp:1: #include \"platform/posix/x.h\": game/ may not include platform/posix/"),
    ("a stand-in including the game", "platform/Forms.cpp", '#include "game/Unit1.h"',
     "platform/Forms.cpp:1: #include \"game/Unit1.h\": platform/ may not include game/"),
    ("a stand-in including a system header", "platform/FileIO.cpp", "#include <unistd.h>",
     "platform/FileIO.cpp:1: #include <unistd.h>: platform/ may not include the system's C headers"),
    ("the backend including a system folder", "platform/sdl/Window.cpp",
     '#include "platform/win32/Text.h"',
     "platform/sdl/Window.cpp:1: #include \"platform/win32/Text.h\": platform/sdl/ may not include "
     "platform/win32/"),
    ("one backend including another", "platform/desktop/Video.cpp", '#include "platform/web/Page.h"',
     "platform/desktop/Video.cpp:1: #include \"platform/web/Page.h\": platform/desktop/ may not "
     "include platform/web/"),
    ("the backend including X11", "platform/sdl/Events.cpp", "#include <X11/Xlib.h>",
     "platform/sdl/Events.cpp:1: #include <X11/Xlib.h>: platform/sdl/ may not include X11"),
    ("a system folder including a backend header beyond its hooks", "platform/win32/Text.cpp",
     '#include "platform/sdl/Window.h"',
     "platform/win32/Text.cpp:1: #include \"platform/sdl/Window.h\": platform/win32/ may not "
     "include platform/sdl/"),
    ("one system folder including another", "platform/linux/GpuDevice.cpp",
     '#include "platform/posix/Executable.h"',
     "platform/linux/GpuDevice.cpp:1: #include \"platform/posix/Executable.h\": platform/linux/ "
     "may not include platform/posix/"),
    ("a header of the tests in the game's library", "platform/DirectInput.cpp",
     '#include "tools/doubles/FakeDirectInput.h"',
     "platform/DirectInput.cpp:1: #include \"tools/doubles/FakeDirectInput.h\": platform/ may not "
     "include tools/doubles/"),
    ("a header not named from the top of the tree", "game/Unit1Classes.cpp", '#include "Unit1.h"',
     "game/Unit1Classes.cpp:1: #include \"Unit1.h\": name project headers from the top"),
    ("a source file no build compiles", "platform/linux/Extra.cpp", None,
     "platform/linux/Extra.cpp: not in platform/linux/sources.cmake"),
    ("a folder with no rule", "platform/vulkan/Video.cpp", None,
     "platform/vulkan/: a folder of sources with no layer rule"),
]


def run(tree):
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)


def copy_sources(into):
    for top in ("game", "input", "platform"):
        shutil.copytree(os.path.join(SOURCE_DIR, top), os.path.join(into, top))


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="zelvrand-layers-") as scratch:
        clean = os.path.join(scratch, "clean")
        copy_sources(clean)
        result = run(clean)
        if result.returncode != 0 or result.stdout:
            failures.append(f"the tree as it is: exit {result.returncode}\n{result.stdout}")
        for case, (what, path, line, expected) in enumerate(FAULTS):
            tree = os.path.join(scratch, f"case{case}")
            copy_sources(tree)
            target = os.path.join(tree, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if line is None:
                with open(target, "w", encoding="utf-8") as f:
                    f.write("int Extra() { return 0; }\n")
            else:
                with open(target, encoding="utf-8") as f:
                    text = f.read()
                with open(target, "w", encoding="utf-8") as f:
                    f.write(line + "\n" + text)
            result = run(tree)
            if result.returncode != 1 or expected not in result.stdout:
                failures.append(f"{what}: exit {result.returncode}, expected a line with\n"
                                f"  {expected}\ngot:\n{result.stdout}{result.stderr}")
            elif len(result.stdout.splitlines()) != 1:
                failures.append(f"{what}: more than the one fault reported:\n{result.stdout}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
