#!/usr/bin/env python3
"""Checks the include directions of the source tree and the list of installed headers.

The library's folders form layers; a file may include headers of its own folder and of the
folders below it:

    platform <- geometry <- model <- view <- {edit, output, icons, design, interop} <- control

A subsystem's ui/ subfolder (widgets and dialogs) may include the control and anything below
it. The programs, tests, benchmarks, tools and the Designer plugin may include anything.

The installed headers are exactly the umbrella header include/korvane/korvane.h and the
headers it includes, directly or not; none of them may be a private header (*_p.h). They are
listed in src/public_headers.cmake, which must match.

Usage: check_layers.py [ROOT]   Exits 1 and names every offending line.
"""
import os
import re
import sys

LEVEL = {"platform": 0, "geometry": 1, "model": 2, "view": 3,
         "edit": 4, "output": 4, "icons": 4, "design": 4, "interop": 4, "control": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed(src_folder, in_ui, target_folder):
    """May a file of src_folder (in a ui/ subfolder when in_ui) include target_folder?"""
    if target_folder == src_folder:
        return True
    if in_ui or src_folder == "control":
        return True
    a, b = LEVEL[src_folder], LEVEL[target_folder]
    # Siblings on the same level do not see each other.
    return b < a


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def check_layers(root):
    errors = []
    src = os.path.join(root, "src")
    for dirpath, _, files in os.walk(src):
        rel_dir = os.path.relpath(dirpath, src)
        parts = rel_dir.split(os.sep)
        folder = parts[0]
        if folder not in LEVEL:
            if rel_dir != ".":
                errors.append(f"src/{rel_dir}: a folder the layering does not know")
            continue
        in_ui = "ui" in parts[1:]
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            for number, target in includes(path):
                top = target.split("/")[0]
                if top not in LEVEL:
                    continue  # a header of Qt, the standard library or a generated file
                if not allowed(folder, in_ui, top):
                    rel = os.path.relpath(path, root)
                    errors.append(f"{rel}:{number}: {folder}{'/ui' if in_ui else ''} may not include {target}")
    return errors


def public_closure(root):
    """Headers reachable from the umbrella header, as paths below src/."""
    seen, order, errors = set(), [], []
    stack = [("include/korvane/korvane.h", os.path.join(root, "include", "korvane", "korvane.h"))]
    while stack:
        shown, path = stack.pop()
        for number, target in includes(path):
            if target.split("/")[0] not in LEVEL or target in seen:
                continue
            full = os.path.join(root, "src", target)
            if not os.path.exists(full):
                errors.append(f"{shown}:{number}: {target} does not exist")
                continue
            seen.add(target)
            order.append(target)
            stack.append((f"src/{target}", full))
    return seen, errors


def check_public(root):
    seen, errors = public_closure(root)
    for h in sorted(seen):
        if h.endswith("_p.h"):
            errors.append(f"src/{h}: a private header is reachable from the umbrella header")
    listed = set(re.findall(r"^\s+([\w/]+\.h)\s*$", open(os.path.join(root, "src", "public_headers.cmake")).read(), re.M))
    for h in sorted(seen - listed):
        errors.append(f"src/public_headers.cmake: {h} is included by the umbrella header but not installed")
    for h in sorted(listed - seen):
        errors.append(f"src/public_headers.cmake: {h} is installed but not part of the public API")
    return errors


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    errors = check_layers(root) + check_public(root)
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} problem(s)")
        return 1
    print("check_layers: include directions and public headers are as they should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
