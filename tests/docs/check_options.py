#!/usr/bin/env python3
"""Checks that the options table of a document names exactly the options PROGRAM --help
lists: the first column of the table under its "## Options" heading.

    check_options.py PROGRAM DOCUMENT
"""
import pathlib
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*")
# An option line of CLI11's help: indented, an optional short form, then the long one.
HELP_LINE = re.compile(r"^ +(?:-[a-z],)?(--[a-z][a-z0-9-]*)")


def help_options(program):
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True, timeout=300).stdout
    return {m.group(1) for m in map(HELP_LINE.match, help_text.splitlines()) if m}


def table_options(text):
    """The options in the first cells of the table under the "## Options" heading."""
    options, inside = set(), False
    for line in text.splitlines():
        if line.startswith("#"):
            inside = line.strip() == "## Options"
        elif inside and line.startswith("|"):
            first_cell = re.split(r"(?<!\\)\|", line)[1]
            options.update(OPTION.findall(first_cell))
    return options


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, document = argv[1], pathlib.Path(argv[2])
    listed = help_options(program)
    tabled = table_options(document.read_text(encoding="utf-8"))
    if not listed:
        print(f"{program} --help lists no options")
        return 1
    problems = [f"{document.name}: the options table lacks {o}, which --help lists"
                for o in sorted(listed - tabled)]
    problems += [f"{document.name}: the options table has {o}, which --help does not list"
                 for o in sorted(tabled - listed)]
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"the options table of {document.name} has the {len(listed)} options of --help")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
