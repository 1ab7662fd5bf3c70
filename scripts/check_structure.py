#!/usr/bin/env python3
"""Checks two rules of the source tree's shape.

  - One class's member functions are defined in one .cpp file: a class whose members are spread
    over several files is split by file, not by object, and a reader cannot see where it lives.
  - No file in src is over MAX_LINES lines.

A member definition is an out-of-line definition at the start of a line, `... Class::name(`,
where Class is a class or struct declared somewhere in src (a namespace's functions may sit in
several files). Nested classes count by their full name (Outer::Inner).

  check_structure.py [--src DIR]     check a tree (default: this repository's src)
  check_structure.py --self-test     check that planted violations are caught
"""

import argparse
import glob
import os
import re
import shutil
import sys
import tempfile

MAX_LINES = 800
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")

# Known violations being mended elsewhere. Both lists are to be emptied: an entry that no longer
# violates fails the check, so it is struck off as soon as its class or file is mended.
SPREAD_CLASSES_TO_MEND = set()
LONG_FILES_TO_MEND = set()

CLASS_DECL = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{")
# A definition begins a line (no indentation): an optional return type, then Qualified::name(.
MEMBER_DEF = re.compile(
    r"^(?!\s)(?:template\s*<[^>]*>\s*)?(?:[\w:<>,\s\*&]*?[\s\*&])?((?:\w+::)+)(~?\w+|operator\s*[^\s(]+)\s*\(",
    re.M)
NOT_A_TYPE = {"return", "else", "case", "goto", "new", "delete", "co_return", "co_await", "throw"}


def strip_comments_and_strings(text):
    text = re.sub(r"R\"(\w*)\((?:.|\n)*?\)\1\"", '""', text)
    text = re.sub(r"/\*(?:.|\n)*?\*/", lambda m: "\n" * m.group(0).count("\n"), text)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)


def sources(src):
    for path in sorted(glob.glob(os.path.join(src, "**", "*"), recursive=True)):
        if path.endswith(SOURCE_SUFFIXES) and os.path.isfile(path):
            yield os.path.relpath(path, src), path


def class_names(src):
    names = set()
    for _rel, path in sources(src):
        with open(path, encoding="utf-8") as f:
            names.update(CLASS_DECL.findall(strip_comments_and_strings(f.read())))
    return names


def member_files(src):
    """Maps each class (as qualified at its definitions) to the .cpp files defining its members."""
    classes = class_names(src)
    spread = {}
    for rel, path in sources(src):
        if not rel.endswith(".cpp"):
            continue
        with open(path, encoding="utf-8") as f:
            text = strip_comments_and_strings(f.read())
        for match in MEMBER_DEF.finditer(text):
            qualifier = match.group(1)[:-2]
            head = text[match.start():match.start(1)].split()
            if head and head[-1] in NOT_A_TYPE:
                continue
            owner = qualifier.split("::")[-1]
            if owner not in classes:
                continue
            spread.setdefault(qualifier, set()).add(rel)
    return spread


def check(src):
    errors = []
    spread = member_files(src)
    for name, files in sorted(spread.items()):
        if len(files) > 1 and name not in SPREAD_CLASSES_TO_MEND:
            errors.append(f"{name}: members defined in {len(files)} files: {', '.join(sorted(files))}")
    for name in sorted(SPREAD_CLASSES_TO_MEND):
        if len(spread.get(name, ())) <= 1:
            errors.append(f"{name}: now in one file; strike it off SPREAD_CLASSES_TO_MEND")
    lengths = {}
    for rel, path in sources(src):
        with open(path, encoding="utf-8") as f:
            lengths[rel] = sum(1 for _ in f)
    for rel, count in sorted(lengths.items()):
        if count > MAX_LINES and rel not in LONG_FILES_TO_MEND:
            errors.append(f"{rel}: {count} lines, over {MAX_LINES}")
    for rel in sorted(LONG_FILES_TO_MEND):
        if lengths.get(rel, 0) <= MAX_LINES:
            errors.append(f"{rel}: now {lengths.get(rel, 0)} lines; strike it off LONG_FILES_TO_MEND")
    return errors


def planted_copy(src, scratch, change):
    copy = os.path.join(scratch, "src")
    shutil.copytree(src, copy)
    change(copy)
    return copy


def append(rel, text):
    def change(copy):
        with open(os.path.join(copy, rel), "a", encoding="utf-8") as f:
            f.write(text)
    return change


def write(rel, text):
    def change(copy):
        with open(os.path.join(copy, rel), "w", encoding="utf-8") as f:
            f.write(text)
    return change


def both(*changes):
    def change(copy):
        for each in changes:
            each(copy)
    return change


# Each planted violation: (what it is, the change to a scratch copy). The check must report each.
PLANTED = [
    ("a class's member in a second file", write("ui/planted_member.cpp",
                                                 '#include "ui/toast.h"\n\nvoid Toast::planted_member() {}\n')),
    ("a nested class's member in a second file", both(
        write("ui/planted_nested.h", "struct Outer {\n    struct Inner {\n        void a();\n        void b();\n"
                                     "    };\n};\n"),
        write("ui/planted_nested_a.cpp", '#include "ui/planted_nested.h"\n\nvoid Outer::Inner::a() {}\n'),
        write("ui/planted_nested_b.cpp", '#include "ui/planted_nested.h"\n\nvoid Outer::Inner::b() {}\n'))),
    ("a constructor in a second file", write("ui/planted_constructor.cpp",
                                             '#include "ui/toast.h"\n\nToast::Toast(int planted) {}\n')),
    ("a file over the limit", append("ui/toast.cpp", "\n" * (MAX_LINES + 1))),
    ("a header over the limit", append("ui/toast.h", "// planted\n" * (MAX_LINES + 1))),
]

# Each planted tree that must pass: the check must stay quiet.
QUIET = [
    ("a namespace's functions in a second file", write("ui/planted_namespace.cpp",
                                                       '#include "ui/ui_kit.h"\n\nint UIKit::planted() { return 0; }\n')),
    ("a qualified call in a function body", write("ui/planted_call.cpp",
                                                  "namespace {\nint f()\n{\nreturn Toast::planted(1);\n}\n}\n")),
]


def self_test(src):
    clean = check(src)
    if clean:
        print("self-test: the tree itself has violations:\n  " + "\n  ".join(clean))
        return 1
    failures = 0
    for what, change in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            if check(planted_copy(src, scratch, change)):
                print(f"self-test: caught {what}")
            else:
                print(f"self-test: MISSED {what}")
                failures += 1
    for what, change in QUIET:
        with tempfile.TemporaryDirectory() as scratch:
            errors = check(planted_copy(src, scratch, change))
            if errors:
                print(f"self-test: WRONGLY reported {what}: {errors}")
                failures += 1
            else:
                print(f"self-test: passed {what}")
    # An entry of a list to be emptied that no longer violates is reported, so it is struck off.
    SPREAD_CLASSES_TO_MEND.add("PlantedMendedClass")
    LONG_FILES_TO_MEND.add("ui/toast.cpp")
    try:
        errors = check(src)
        for needle in ("PlantedMendedClass", "ui/toast.cpp"):
            if any(needle in e for e in errors):
                print(f"self-test: caught a mended entry still listed ({needle})")
            else:
                print(f"self-test: MISSED a mended entry still listed ({needle})")
                failures += 1
    finally:
        SPREAD_CLASSES_TO_MEND.discard("PlantedMendedClass")
        LONG_FILES_TO_MEND.discard("ui/toast.cpp")
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    src = os.path.normpath(args.src)
    if args.self_test:
        return self_test(src)
    errors = check(src)
    for error in errors:
        print(error)
    if not errors:
        print("structure: no violation")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
