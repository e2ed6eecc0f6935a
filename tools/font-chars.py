#!/usr/bin/env python3
"""The characters the game shows, against the list in tools/font-chars.txt.

  font-chars.py list [LIST]            the characters of the list, printable ASCII added
  font-chars.py sources ROOT [DIR...]  check that the list holds every character of every
                                       string literal under ROOT/DIR (game input platform)
  font-chars.py font FONT [LIST]       check that FONT maps every listed character
                                       (needs fontTools: Debian's /usr/bin/python3)
Each check prints what is missing and exits 1 if anything is.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LIST = os.path.join(HERE, "font-chars.txt")
ASCII = {chr(c) for c in range(0x20, 0x7F)}


def listed(path=DEFAULT_LIST):
    chars = set(ASCII)
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            chars.update(line)
    return chars


def string_literals(text):
    """(line, body) of each narrow or u8 string literal in C++ source, comments skipped."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == "R" and text.startswith('R"', i):
            open_end = text.find("(", i)
            delim = ")" + text[i + 2:open_end] + '"'
            j = text.find(delim, open_end)
            yield line, text[open_end + 1:j]
            line += text.count("\n", i, j)
            i = j + len(delim)
        elif c == '"':
            j, body = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == "\\":
                    body.append(text[j:j + 2])
                    j += 2
                else:
                    body.append(text[j])
                    j += 1
            yield line, "".join(body)
            i = j + 1
        else:
            i += 1


def check_sources(root, dirs):
    chars = listed()
    missing = {}
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for line, body in string_literals(text):
                    for ch in body:
                        if ch not in chars:
                            missing.setdefault(ch, f"{os.path.relpath(path, root)}:{line}")
    for ch, where in sorted(missing.items()):
        print(f"missing U+{ord(ch):04X} {ch!r} first used at {where}")
    return 1 if missing else 0


def check_font(font, list_path):
    from fontTools.ttLib import TTFont
    cmap = TTFont(font).getBestCmap()
    missing = sorted(ch for ch in listed(list_path) if ord(ch) not in cmap)
    for ch in missing:
        print(f"{font}: no glyph for U+{ord(ch):04X} {ch!r}")
    return 1 if missing else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "list":
        sys.stdout.write("".join(sorted(listed(argv[2] if len(argv) > 2 else DEFAULT_LIST))))
        return 0
    if len(argv) >= 3 and argv[1] == "sources":
        return check_sources(argv[2], argv[3:] or ["game", "input", "platform"])
    if len(argv) >= 3 and argv[1] == "font":
        return check_font(argv[2], argv[3] if len(argv) > 3 else DEFAULT_LIST)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
