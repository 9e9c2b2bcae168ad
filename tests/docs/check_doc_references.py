#!/usr/bin/env python3
"""Every file path and code identifier that the README and docs/ quote in backticks still names
something in the tree. A rename that leaves a document behind fails here rather than misleading
the next reader.

usage: check_doc_references.py [repository root]"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
# Where code lives: an identifier is found when one of these files spells it as a word.
CODE_DIRS = ["src", "sim", "tests", "bench", "fuzz", "scripts", "packaging", "cmake", ".ci"]
CODE_SUFFIXES = {".h", ".cpp", ".cmake", ".txt", ".py", ".sh", ".in", ".ts", ""}
SOURCE_EXTENSIONS = [".h", ".cpp", ".md", ".sh", ".txt", ".py"]

# A path as the docs write one: folders and a name, an extension or none, e.g.
# `servo/Failures`, `src/cli/Messages.cpp`, `tests/usb/make-guest`, `docs/usb.md`.
PATH = re.compile(r"^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.*-]+)+/?$")
FILE_NAME = re.compile(r"^[A-Za-z0-9_-]+\.(cpp|h|md|sh|txt|py|ts|cmake)$")
# An identifier of the code: CamelCase names, Scope::Member, a call written with its parentheses.
IDENTIFIER = re.compile(r"^(?:[A-Za-z_][A-Za-z0-9_]*::)*(?:[A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*"
                        r"|[A-Z][A-Z0-9]*_[A-Z0-9_]+|T[A-Z]{2,})(?:\(\))?$")
# Words in backticks that are not the tree's: the system's and the run's own paths, options,
# programs' texts. They start like this or are written with placeholders.
NOT_TREE = re.compile(r"^(/|~|\$|\.cache/|build[^/]*/|https?:|[A-Za-z]:\\)|[<>{}\s]")
# Places outside the tree that the docs name: where the packages install things, what the Windows
# zip holds, the system's own folders (sysfs, Wine's prefix), Win32 calls written as a pair and
# the kernel's capabilities.
OUTSIDE_TREE = re.compile(r"^(share/|licenses/|class/|dosdevices/|LICENSE\.txt$|Get/Set|CAP_)")
# A ctest test's name: `Suite.Case`, `Rows/Suite.Case/Row`, `conformance.seed1.Suite.*`.
TEST_NAME = re.compile(r"^[A-Za-z0-9_/]+\.[A-Za-z0-9_./*]+$")


def code_words():
    words = set()
    for folder in CODE_DIRS:
        base = ROOT / folder
        if not base.exists():
            continue
        for path in base.rglob("*"):
            if path.is_file() and path.suffix in CODE_SUFFIXES:
                try:
                    text = path.read_text(encoding="utf-8", errors="replace")
                except OSError:
                    continue
                words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
    for path in ROOT.glob("*.txt"):
        words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", path.read_text(errors="replace")))
    return words


def path_exists(quoted):
    quoted = quoted.rstrip("/")
    for base in (ROOT, ROOT / "src"):
        candidate = base / quoted
        if "*" in quoted:
            if list(base.glob(quoted)):
                return True
            continue
        if candidate.exists():
            return True
        # `servo/Failures` names the header and source of that name.
        if any(candidate.with_name(candidate.name + ext).exists() for ext in SOURCE_EXTENSIONS):
            return True
    # A path within the layer the text is about: `linux/AccessRule` in the paragraph on ports/.
    return any(True for found in (ROOT / "src").glob("**/" + quoted + "*")
               if found.stem == pathlib.Path(quoted).stem or found.name == pathlib.Path(quoted).name)


def file_name_exists(name):
    return any(True for _ in ROOT.glob("**/" + name) if ".git" not in _.parts
               and not _.parts[len(ROOT.parts)].startswith("build"))


def main():
    words = code_words()
    problems = []
    for document in DOCUMENTS:
        in_fence = False
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            if line.lstrip().startswith("```"):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            for quoted in re.findall(r"`([^`]+)`", line):
                if NOT_TREE.search(quoted) or OUTSIDE_TREE.match(quoted):
                    continue
                where = f"{document.relative_to(ROOT)}:{number}: `{quoted}`"
                if TEST_NAME.match(quoted) and re.search(r"[A-Z]", quoted) and \
                        not FILE_NAME.match(quoted.split("/")[-1]):
                    parts = [p for p in re.split(r"[/.]", quoted) if IDENTIFIER.match(p)]
                    missing = [p for p in parts if p not in words]
                    if missing:
                        problems.append(f"{where}: {', '.join(missing)} is not in the code")
                elif PATH.match(quoted):
                    if not path_exists(quoted):
                        problems.append(f"{where} names no file or folder in the tree")
                elif FILE_NAME.match(quoted):
                    if not file_name_exists(quoted):
                        problems.append(f"{where} names no file in the tree")
                elif IDENTIFIER.match(quoted):
                    parts = [p for p in re.split(r"::|\(\)", quoted) if p]
                    missing = [p for p in parts if p not in words]
                    if missing:
                        problems.append(f"{where}: {', '.join(missing)} is not in the code")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} quoted names the tree no longer has" if problems
          else "every quoted path and identifier is in the tree")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
