#!/usr/bin/env python3
"""The documents' checks catch what they are for: broken links, broken anchors, and an
options table that has drifted from --help."""
import os
import pathlib
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402
import check_options  # noqa: E402


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(textwrap.dedent(text), encoding="utf-8")


class Slugs(unittest.TestCase):
    def test_headings_are_named_as_github_names_them(self):
        cases = [
            ("Keeping the lesson", "keeping-the-lesson"),
            ("The frame, headless", "the-frame-headless"),
            ("Raspberry Pi and other arm64 boards", "raspberry-pi-and-other-arm64-boards"),
            ("The `--input` option", "the---input-option"),
            ("What's new: 1.0 (beta)", "whats-new-10-beta"),
            ("[A link](x.md) in a heading", "a-link-in-a-heading"),
            ("snake_case stays", "snake_case-stays"),
        ]
        for heading, anchor in cases:
            self.assertEqual(check_links.slug(heading), anchor, heading)

    def test_a_repeated_heading_gets_a_number(self):
        found = check_links.anchors("# Notes\n## Notes\n### Notes\n")
        self.assertEqual(found, {"notes", "notes-1", "notes-2"})

    def test_headings_in_code_are_not_anchors(self):
        self.assertEqual(check_links.anchors("```\n# not a heading\n```\n# Real\n"), {"real"})


class Links(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def problems(self):
        found = []
        for path in check_links.documents(self.root):
            found += check_links.check_file(path, self.root)
        return found

    def test_good_links_pass(self):
        write(self.root / "README.md", """\
            # Title
            See [using](docs/using.md), [its keys](docs/using.md#keys-in-the-window),
            [the second notes](docs/using.md#notes-1), [here](#title), [a site](https://example.org/x#y)
            and ![a picture](docs/images/board.png "the board").

            [ref]: docs/using.md#notes
            """)
        write(self.root / "docs/using.md", """\
            # Using
            ## Keys in the window
            ## Notes
            ## Notes
            Back to the [README](../README.md#title).
            """)
        (self.root / "docs/images").mkdir()
        (self.root / "docs/images/board.png").write_bytes(b"")
        self.assertEqual(self.problems(), [])

    def test_a_broken_link_and_a_broken_anchor_are_caught(self):
        write(self.root / "README.md", """\
            # Title
            [gone](docs/gone.md) and [keys](docs/using.md#keys)
            ![missing picture](docs/images/none.png), [nowhere here](#nowhere)
            `[in code](docs/gone.md)` is not a link, nor in a block:
            ```
            [in a block](docs/gone.md)
            ```
            """)
        write(self.root / "docs/using.md", "# Using\n## Keys in the window\n[up](../../x.md)\n")
        self.assertEqual(self.problems(), [
            "README.md:2: docs/gone.md: there is no docs/gone.md",
            "README.md:2: docs/using.md#keys: docs/using.md has no heading #keys",
            "README.md:3: docs/images/none.png: there is no docs/images/none.png",
            "README.md:3: #nowhere: README.md has no heading #nowhere",
            "docs/using.md:3: ../../x.md: there is no ../../x.md",
        ])

    def test_the_command_fails_on_a_broken_link(self):
        write(self.root / "README.md", "# Title\n[gone](docs/gone.md)\n")
        (self.root / "docs").mkdir()
        self.assertEqual(check_links.main(["check_links.py", str(self.root)]), 1)
        write(self.root / "README.md", "# Title\n[here](#title)\n")
        self.assertEqual(check_links.main(["check_links.py", str(self.root)]), 0)


class Options(unittest.TestCase):
    HELP = """\
        Usage: vantrel [OPTIONS]

        Options:
          -h,--help                   Print this help message and exit
          --headless                  No window
        [Option Group: Pairing]
          Options:
            --pair                      Pair them
        """

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = pathlib.Path(self.dir.name)
        self.program = root / "program"
        help_file = root / "help.txt"
        write(help_file, self.HELP)
        self.program.write_text(f"#!/bin/sh\ncat '{help_file}'\n")
        self.program.chmod(self.program.stat().st_mode | stat.S_IXUSR)
        self.document = root / "command-line.md"

    def tearDown(self):
        self.dir.cleanup()

    def check(self, rows):
        write(self.document, "# The command line\n## Options\n| Option | What |\n|---|---|\n" +
              "".join(f"| {row} | x \\| y |\n" for row in rows) + "## Files\n| `--not-an-option` | x |\n")
        return check_options.main(["check_options.py", str(self.program), str(self.document)])

    def test_the_table_must_have_the_options_of_help_and_no_others(self):
        self.assertEqual(check_options.help_options(str(self.program)),
                         {"--help", "--headless", "--pair"})
        self.assertEqual(self.check(["`-h`, `--help`", "`--headless`", "`--pair`"]), 0)
        self.assertEqual(self.check(["`-h`, `--help`", "`--headless`"]), 1)  # --pair missing
        self.assertEqual(self.check(["`-h`, `--help`", "`--headless`", "`--pair`",
                                     "`--gone N`"]), 1)


if __name__ == "__main__":
    unittest.main()
