#!/usr/bin/env python3
"""Writes the user manual (a PDF) from the project's user guide, the README.

    python3 tools/manual/make_manual.py README.md OUT.pdf [--leave-out HEADING ...]
                                        [--markdown markdown_py] [--weasyprint weasyprint]

The README's Markdown becomes HTML through Debian's python3-markdown (its `markdown_py` command)
and the HTML a PDF through Debian's WeasyPrint (its `weasyprint` command), with the pictures the
README shows (paths relative to the README) embedded. A second-level section whose heading is
given with --leave-out (the developer's reference beside the guide) is left out with its
subsections; a heading the README does not have leaves nothing out.

Deterministic: the same README, pictures and tools give the same bytes. The font subsets
WeasyPrint embeds carry a time stamp, which the tools take from SOURCE_DATE_EPOCH: it is set to a
fixed date here, so the file does not change with the day it was made.
"""

import argparse
import html
import os
import pathlib
import re
import subprocess
import sys
import tempfile

# 2000-01-01T00:00:00Z: any fixed moment serves; only its being fixed matters.
FIXED_EPOCH = "946684800"

STYLE = """
@page { size: A4; margin: 22mm 20mm 24mm 20mm;
        @bottom-center { content: counter(page); font-size: 9pt; color: #666; } }
@page :first { @bottom-center { content: none; } }
html { font-family: "Inter", "DejaVu Sans", sans-serif; font-size: 10pt; line-height: 1.45; color: #1a1a1a; }
h1 { font-size: 22pt; margin: 0 0 4mm 0; }
h2 { font-size: 15pt; margin-top: 9mm; border-bottom: 0.6pt solid #999; padding-bottom: 1mm;
     break-after: avoid; }
h3 { font-size: 12pt; margin-top: 6mm; break-after: avoid; }
p, li { text-align: left; hyphens: manual; }
code, pre { font-family: "DejaVu Sans Mono", monospace; font-size: 8.5pt; }
pre { background: #f2f2f2; padding: 2.5mm 3mm; white-space: pre-wrap; break-inside: avoid; }
img { max-width: 100%; display: block; margin: 3mm auto; }
table { border-collapse: collapse; font-size: 8.5pt; margin: 3mm 0; }
th, td { border: 0.5pt solid #bbb; padding: 1mm 2mm; vertical-align: top; text-align: left; }
.title { break-after: page; padding-top: 60mm; }
.title p { font-size: 13pt; color: #444; }
nav.contents li { list-style: none; }
"""


def user_part(markdown_text, left_out):
    """The README without the second-level sections named in left_out (and their subsections)."""
    kept, skipping = [], False
    in_code = False
    for line in markdown_text.splitlines(keepends=True):
        if line.lstrip().startswith("```"):
            in_code = not in_code
        if not in_code:
            heading = re.match(r"^(#{1,2})\s+(.*?)\s*$", line)
            if heading:
                skipping = len(heading.group(1)) == 2 and heading.group(2) in left_out
        if not skipping:
            kept.append(line)
    return "".join(kept)


def title_and_body(markdown_text):
    """The README's first first-level heading (the product's name) and the text after it."""
    match = re.search(r"^#\s+(.+?)\s*$", markdown_text, flags=re.MULTILINE)
    if not match:
        return "User Manual", markdown_text
    return match.group(1), markdown_text[: match.start()] + markdown_text[match.end():]


def contents(body_markdown):
    """A list of the second-level headings, in order."""
    headings = []
    in_code = False
    for line in body_markdown.splitlines():
        if line.lstrip().startswith("```"):
            in_code = not in_code
        elif not in_code:
            match = re.match(r"^##\s+(.*?)\s*$", line)
            if match:
                headings.append(match.group(1))
    if not headings:
        return ""
    items = "".join(f"<li>{html.escape(h)}</li>" for h in headings)
    return f'<nav class="contents"><h3>Contents</h3><ul>{items}</ul></nav>'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("readme", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--leave-out", action="append", default=[], metavar="HEADING")
    parser.add_argument("--markdown", default="markdown_py")
    parser.add_argument("--weasyprint", default="weasyprint")
    args = parser.parse_args()

    readme = args.readme.resolve()
    title, body = title_and_body(user_part(readme.read_text(encoding="utf-8"), set(args.leave_out)))
    environment = dict(os.environ, SOURCE_DATE_EPOCH=FIXED_EPOCH, LC_ALL="C.UTF-8")

    converted = subprocess.run([args.markdown, "-x", "tables", "-x", "fenced_code", "-o", "html"],
                               input=body.encode("utf-8"), capture_output=True, check=True, env=environment)
    page = (
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        f"<title>{html.escape(title)} User Manual</title><style>{STYLE}</style></head><body>"
        f"<section class=\"title\"><h1>{html.escape(title)}</h1><p>User Manual</p>{contents(body)}</section>"
        f"{converted.stdout.decode('utf-8')}</body></html>\n"
    )

    args.output.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work) / "manual.html"
        source.write_text(page, encoding="utf-8")
        partial = args.output.with_name(args.output.name + ".part")
        # The pictures' paths are relative to the README's folder.
        subprocess.run([args.weasyprint, "--base-url", str(readme.parent) + "/", "--quiet", str(source), str(partial)],
                       check=True, env=environment)
        os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
