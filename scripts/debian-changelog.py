#!/usr/bin/env python3
"""Writes CHANGELOG.md as a Debian changelog, the form Debian's tools read.

Usage: debian-changelog.py CHANGELOG.md VERSION MAINTAINER OUTPUT

Each "## VERSION" section is one entry and each "- " item one change; the section
"Unreleased" is the version being built, and an older section of that same version
joins it. The entries are dated by the changelog's own time, so that a build gives the
same file each time.
"""
import gzip
import os
import re
import sys
import textwrap
import time


def sections(text):
    """(heading, [item text]) for each "## " section, in file order."""
    found = []
    for line in text.splitlines():
        if line.startswith("## "):
            found.append((line[3:].strip(), []))
        elif found and line.startswith("- "):
            found[-1][1].append(line[2:].strip())
        elif found and found[-1][1] and line.startswith("  ") and line.strip():
            found[-1][1][-1] += " " + line.strip()
    return found


def entry(version, items, maintainer, date):
    lines = [f"tarnel ({version}) unstable; urgency=medium", ""]
    for item in items:
        lines += textwrap.wrap(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                               break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {date}", ""]
    return "\n".join(lines)


def main():
    source, version, maintainer, output = sys.argv[1:5]
    with open(source, encoding="utf-8") as file:
        text = file.read()
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", os.stat(source).st_mtime))
    date = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(stamp))
    entries = {}
    for heading, items in sections(text):
        name = version if heading.lower() == "unreleased" else heading
        if not re.fullmatch(r"[0-9][0-9A-Za-z.+~-]*", name):
            continue
        entries.setdefault(name, []).extend(items)
    changelog = "\n".join(entry(name, items, maintainer, date) for name, items in entries.items())
    with open(output, "wb") as file:
        # No name or time in the header: the same bytes from the same text.
        with gzip.GzipFile(filename="", mode="wb", fileobj=file, compresslevel=9, mtime=0) as packed:
            packed.write(changelog.encode("utf-8"))


if __name__ == "__main__":
    main()
