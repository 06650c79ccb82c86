#!/usr/bin/env python3
"""Checks that every relative link of README.md and docs/*.md resolves: the file it names is
in the tree, and its anchor (#...) is a heading of the Markdown file it points into, named as
GitHub names headings. Links to other sites are not followed.

    check_links.py ROOT
"""
import pathlib
import re
import sys
import urllib.parse

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
INLINE_CODE = re.compile(r"`+[^`]*`+")
# [text](target) and ![alt](target), with an optional "title".
INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
EXPLICIT_ANCHOR = re.compile(r"<a\s+(?:id|name)=\"([^\"]+)\"")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    """A heading's anchor as GitHub makes it: the text without its Markdown, lower case,
    punctuation dropped (but - and _), each space a hyphen."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "").lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    """Every anchor a file defines: its headings' (the n-th repeat of a name gets -n) and
    those of explicit <a id=...> tags."""
    found, seen = set(), {}
    for _, line in prose_lines(text):
        found.update(EXPLICIT_ANCHOR.findall(line))
        m = HEADING.match(line)
        if not m:
            continue
        name = slug(m.group(2))
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def links(text):
    """(line number, target) of every link, outside code."""
    for number, line in prose_lines(text):
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1)
            continue
        for target in INLINE_LINK.findall(INLINE_CODE.sub("", line)):
            yield number, target


def check_file(path, root):
    """The broken links of one file, as 'FILE:LINE: ...' lines."""
    problems = []
    text = path.read_text(encoding="utf-8")
    shown = path.relative_to(root)
    for number, target in links(text):
        if not target:
            problems.append(f"{shown}:{number}: an empty link")
            continue
        if SCHEME.match(target) or target.startswith("//"):
            continue
        file_part, _, anchor = target.partition("#")
        file_part = urllib.parse.unquote(file_part)
        linked = (path.parent / file_part).resolve() if file_part else path
        if not linked.exists():
            problems.append(f"{shown}:{number}: {target}: there is no {file_part}")
            continue
        try:
            linked.relative_to(root)
        except ValueError:
            problems.append(f"{shown}:{number}: {target}: {file_part} is outside the tree")
            continue
        if not anchor:
            continue
        anchor = urllib.parse.unquote(anchor)
        if linked.suffix != ".md" or linked.is_dir():
            problems.append(f"{shown}:{number}: {target}: an anchor into a file that is not Markdown")
        elif anchor not in anchors(linked.read_text(encoding="utf-8")):
            where = linked.relative_to(root)
            problems.append(f"{shown}:{number}: {target}: {where} has no heading #{anchor}")
    return problems


def documents(root):
    return [root / "README.md", *sorted((root / "docs").glob("*.md"))]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1]).resolve()
    files = documents(root)
    problems = []
    for path in files:
        if not path.exists():
            problems.append(f"{path.relative_to(root)}: missing")
        else:
            problems.extend(check_file(path, root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken link(s)")
        return 1
    print(f"every link of {len(files)} documents resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
