#!/usr/bin/env python3
"""Checks that no source includes a header of a layer below its own.

The layers, each depending only on those above it: zorvel_platform -> zorvel_core -> zorvel_ui ->
zorvel_app. A file's layer is the library its folder's CMakeLists.txt adds it to. The rules:
  - platform includes no header of core, ui or app;
  - core includes no header of ui or app, and no Qt Gui or Qt Widgets header;
  - ui includes no header of app.
A project header counts whether it is included with quotes or angle brackets.
A folder's CMakeLists.txt lists only files of its own folder, so a file's layer is read there.

  check_layers.py [--src DIR] [--qt-include DIR]   check a tree (default: this repository's src)
  check_layers.py --self-test                      check that planted violations are caught
"""

import argparse
import glob
import os
import re
import shutil
import sys
import tempfile

LAYERS = ["zorvel_platform", "zorvel_core", "zorvel_ui", "zorvel_app", "zorvel_screens"]
RANK = {name: i for i, name in enumerate(LAYERS)}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")

ADD_CALL = re.compile(r"\b(target_sources|add_library)\s*\(\s*(\w+)([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def strip_comments(cmake_text):
    return "\n".join(line.split("#", 1)[0] for line in cmake_text.splitlines())


def read_layers(src):
    """Maps each listed file (path relative to src) to its layer; returns (layers, errors)."""
    layers, errors = {}, []
    for cmake in sorted(glob.glob(os.path.join(src, "**", "CMakeLists.txt"), recursive=True)):
        folder = os.path.dirname(cmake)
        with open(cmake, encoding="utf-8") as f:
            text = strip_comments(f.read())
        for _call, target, args in ADD_CALL.findall(text):
            if target not in RANK:
                continue
            for token in args.split():
                if not token.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.normpath(os.path.join(folder, token))
                rel = os.path.relpath(path, src)
                if os.path.dirname(path) != folder:
                    errors.append(f"{os.path.relpath(cmake, src)}: lists {token}, which is not in its own folder")
                previous = layers.get(rel)
                if previous and previous != target:
                    errors.append(f"{rel}: in both {previous} and {target}")
                layers[rel] = target
    return layers, errors


def qt_headers(qt_include, module):
    """The header names of one Qt module (QtGui, QtWidgets), as a set of include spellings."""
    names = set()
    for base in qt_include:
        folder = os.path.join(base, module)
        if os.path.isdir(folder):
            for entry in os.listdir(folder):
                names.add(entry)
                names.add(f"{module}/{entry}")
    names.add(module)
    return names


def find_qt_include():
    return [d for d in glob.glob("/usr/include/*/qt6") + glob.glob("/usr/include/qt6") if os.path.isdir(d)]


def check(src, qt_include):
    layers, errors = read_layers(src)
    if not layers:
        return [f"{src}: no source is listed in any layer"]
    forbidden_in_core = qt_headers(qt_include, "QtGui") | qt_headers(qt_include, "QtWidgets")
    for rel, layer in sorted(layers.items()):
        path = os.path.join(src, rel)
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError as error:
            errors.append(f"{rel}: listed in {layer} but cannot be read ({error.strerror})")
            continue
        for match in INCLUDE.finditer(text):
            bracket, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            if bracket == "<" and layer == "zorvel_core" and name in forbidden_in_core:
                errors.append(f"{rel}:{line}: {layer} includes the GUI header <{name}>")
                continue
            # A project header is found through the include path whichever brackets name it;
            # only quotes also look beside the including file.
            candidates = [os.path.normpath(name)]
            if bracket == '"':
                candidates.append(os.path.normpath(os.path.join(os.path.dirname(rel), name)))
            target = next((layers[c] for c in candidates if c in layers), None)
            if target and RANK[target] > RANK[layer]:
                spelled = f"<{name}>" if bracket == "<" else f'"{name}"'
                errors.append(f"{rel}:{line}: {layer} includes {spelled} of {target}")
    return errors


# Each planted violation: (file to change, line to add). The check must report every one.
PLANTED = [
    ("services/config.cpp", "#include <QWidget>\n"),
    ("services/config.cpp", "#include <QtGui/QColor>\n"),
    ("platform/clock.cpp", '#include "services/config.h"\n'),
    ("ui/toast.cpp", '#include "app/navigator.h"\n'),
    ("services/session.cpp", '#include "ui/ui_kit.h"\n'),
    ("services/session.cpp", "#include <ui/kit_platform.h>\n"),
    ("platform/clock.h", "#include <services/config.h>\n"),
]


def self_test(src, qt_include):
    clean = check(src, qt_include)
    if clean:
        print("self-test: the tree itself has violations:\n  " + "\n  ".join(clean))
        return 1
    failures = 0
    for rel, line in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, "src")
            shutil.copytree(src, copy)
            with open(os.path.join(copy, rel), "r+", encoding="utf-8") as f:
                text = f.read()
                f.seek(0)
                f.write(line + text)
            if check(copy, qt_include):
                print(f"self-test: caught {line.strip()} in {rel}")
            else:
                print(f"self-test: MISSED {line.strip()} in {rel}")
                failures += 1
    # A folder that lists another folder's file hides that file's layer.
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src, copy)
        with open(os.path.join(copy, "services", "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("\ntarget_sources(zorvel_core PRIVATE ../ui/toast.h)\n")
        if check(copy, qt_include):
            print("self-test: caught a file listed outside its folder")
        else:
            print("self-test: MISSED a file listed outside its folder")
            failures += 1
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--qt-include", action="append", default=None)
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    qt_include = args.qt_include or find_qt_include()
    if not qt_include:
        print("no Qt include folder found; pass --qt-include")
        return 2
    if args.self_test:
        return self_test(src, qt_include)
    errors = check(src, qt_include)
    for error in errors:
        print(error)
    if not errors:
        print("layers: no violation")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
