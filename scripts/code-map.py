#!/usr/bin/env python3
"""Writes docs/CODE-MAP.md: one line per C++ source file, taken from the file's opening comment.

    python3 scripts/code-map.py          writes the map
    python3 scripts/code-map.py --check  exits 1 (and says which lines differ) when the map in
                                         docs/ is not the one the sources give today
"""
import difflib
import os
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP = os.path.join(TOP, "docs", "CODE-MAP.md")
# The program's folders in layer order, then the tools beside it.
FOLDERS = ["door", "setup", "engine", "state", "device", "platform", "ads", "installer",
           "fuzz", "bench"]
HEADER = """# Code map

One line per source file: what it holds, from the file's own opening comment. Made by
`python3 scripts/code-map.py`; the test suite fails when it is not current
(`python3 scripts/code-map.py --check`). Folders are in layer order, from the door's dialogue
down to the Linux layer, then the tools beside the door.
"""


def source_files():
    """Yields the C++ sources below the program's folders, relative to the top, sorted."""
    for folder in FOLDERS:
        found = []
        for root, dirs, files in os.walk(os.path.join(TOP, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in files:
                if name.endswith((".cpp", ".h")):
                    found.append(os.path.relpath(os.path.join(root, name), TOP))
        yield from sorted(found)


def opening_sentence(path):
    """The first sentence of the file's opening // comment, on one line."""
    words = []
    with open(os.path.join(TOP, path), encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("//"):
                break
            words.append(line[2:].strip())
    text = " ".join(w for w in words if w)
    if not text:
        return "(no opening comment)"
    for i, ch in enumerate(text):
        if ch == "." and (i + 1 == len(text) or text[i + 1] == " "):
            return text[: i + 1]
    return text


def code_map():
    """The whole map as text."""
    out = [HEADER]
    current = None
    for path in source_files():
        folder = os.path.dirname(path)
        if folder != current:
            out.append(f"\n## {folder}/\n\n")
            current = folder
        out.append(f"- `{path}`: {opening_sentence(path)}\n")
    return "".join(out)


def main():
    text = code_map()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        try:
            with open(MAP, encoding="utf-8") as f:
                old = f.read()
        except FileNotFoundError:
            old = ""
        if old == text:
            return 0
        sys.stdout.writelines(difflib.unified_diff(
            old.splitlines(True), text.splitlines(True), "docs/CODE-MAP.md", "from the sources"))
        print("docs/CODE-MAP.md is not current: run python3 scripts/code-map.py", file=sys.stderr)
        return 1
    with open(MAP, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
