#!/usr/bin/env python3
"""The layering of the libraries: a file includes headers of its own folder and of the folders its library
links (ARCHITECTURE.md, "Layers"), never of one below it, and no two folders include each other.
Usage: check-layers.py [source folder]; prints each wrong include and exits 1 when there is one."""
import os
import re
import sys

# Each folder, with the folders whose headers it may include.
ALLOWED = {
    "startup": set(),
    "edge": {"startup"},
    "db": {"startup"},
    "sources": {"startup", "edge"},
    "import": {"startup", "edge", "db", "sources"},
    "run": {"startup", "edge"},
    "wizard": {"startup", "edge", "run"},
    "app": {"startup", "edge", "db", "sources", "import", "run", "wizard"},
}
SUFFIXES = (".h", ".cpp", ".inl")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    folder_of = {}  # header file name -> folders holding one of that name
    for folder in ALLOWED:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(SUFFIXES):
                    folder_of.setdefault(name, set()).add(folder)
    wrong = []
    uses = set()
    for folder in ALLOWED:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        if not match:
                            continue
                        header = os.path.basename(match.group(1))
                        owners = folder_of.get(header, set())
                        if folder in owners or not owners:
                            continue
                        for owner in owners:
                            uses.add((folder, owner))
                            if owner not in ALLOWED[folder]:
                                wrong.append(f"{os.path.relpath(path, root)}:{number}: {folder}/ includes {owner}/{header}")
    for a, b in sorted(uses):
        if (b, a) in uses and a < b:
            wrong.append(f"{a}/ and {b}/ include each other")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
