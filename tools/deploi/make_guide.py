#!/usr/bin/python3
"""The administrator's guide of the media's "ishield\\deploi" folder, from one source (guide.md).

    make_guide.py OUT_FOLDER [--source guide.md]

Writes LISEZMOI-deploiement.txt (UTF-8 with a byte-order mark, lines ending CR LF, so that
Notepad of every Windows version reads it) and guide-deploiement.html (one page, no outside
resource). The source is a small subset of Markdown: "#" headings, paragraphs, "-" and "1."
lists (one nested level, two spaces), code indented by four spaces, and "|" tables.
Standard library only.
"""

import argparse
import html
import re
import sys
import textwrap
from pathlib import Path

SOURCE = Path(__file__).with_name("guide.md")
TEXT_NAME = "LISEZMOI-deploiement.txt"
HTML_NAME = "guide-deploiement.html"
WIDTH = 78

ITEM = re.compile(r"^( *)(- |\d+\. )(.*)$")


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def parse(source):
    """The blocks of the source: (kind, data) with kind heading, paragraph, list, code, table."""
    blocks = []
    lines = source.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        chunk = []
        if line.startswith("    "):
            # A code block runs over blank lines while indented lines follow.
            while i < len(lines) and (lines[i].startswith("    ") or (
                    not lines[i].strip() and i + 1 < len(lines) and lines[i + 1].startswith("    "))):
                chunk.append(lines[i][4:])
                i += 1
            blocks.append(("code", chunk))
            continue
        while i < len(lines) and lines[i].strip():
            chunk.append(lines[i])
            i += 1
        first = chunk[0]
        if first.startswith("#"):
            level = len(first) - len(first.lstrip("#"))
            blocks.append(("heading", (level, first[level:].strip())))
            if len(chunk) > 1:
                raise ValueError(f"a heading stands alone: {first!r}")
        elif first.startswith("|"):
            rows = [cells(row) for row in chunk if not re.fullmatch(r"\|[-| ]+\|", row.strip())]
            if any(len(row) != len(rows[0]) for row in rows):
                raise ValueError(f"a table row has another number of cells: {first!r}")
            blocks.append(("table", rows))
        elif ITEM.match(first) and not first.startswith(" "):
            items = []  # (numbered, text, sub-items)
            for row in chunk:
                match = ITEM.match(row)
                if match and len(match.group(1)) == 0:
                    items.append((match.group(2) != "- ", match.group(3), []))
                elif match:
                    items[-1][2].append(match.group(3))
                elif items[-1][2] and row.startswith("    "):
                    items[-1][2][-1] += " " + row.strip()
                else:
                    numbered, text, sub = items[-1]
                    items[-1] = (numbered, text + " " + row.strip(), sub)
            blocks.append(("list", items))
        else:
            blocks.append(("paragraph", " ".join(row.strip() for row in chunk)))
    return blocks


NBSP = "\u00a0"


def french(text):
    """French spacing: no line breaks before ":", ";", "?", "!", "»" nor after "«"."""
    for mark in ":;?!»":
        text = text.replace(" " + mark, NBSP + mark)
    return text.replace("« ", "«" + NBSP)


def wrap(text, first="", rest=None):
    rest = first if rest is None else rest
    text = french(text)
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def text_table(rows):
    header, body = rows[0], rows[1:]
    if len(header) == 2:
        # A code and its text: the text hangs beside the code.
        width = max(len(row[0]) for row in rows) + 2
        out = wrap(header[1], header[0].ljust(width)) + [""]
        for row in body:
            out += wrap(row[1], row[0].ljust(width), " " * width)
        return out
    out = []
    for row in body:
        out += wrap(row[0])
        for name, value in zip(header[1:], row[1:]):
            out += wrap(f"{name} : {value}", "    ", "      ")
        out.append("")
    return out[:-1]


def sections(blocks):
    return [data[1] for kind, data in blocks if kind == "heading" and data[0] == 2]


def render_text(blocks):
    out = []
    contents = sections(blocks)
    previous = None
    for kind, data in blocks:
        if kind == "heading":
            level, title = data
            if contents and level == 2:
                out += ["Sommaire", ""]
                out += [f"{n:2}. {name}" for n, name in enumerate(contents, 1)] + [""]
                contents = []
            if level > 1 and previous != "heading":
                out.append("")
            out += [title, ("=" if level <= 2 else "-") * len(title)]
        elif kind == "paragraph":
            out += wrap(data)
        elif kind == "code":
            out += ["    " + line if line else "" for line in data]
        elif kind == "list":
            for number, (numbered, text, sub) in enumerate(data, 1):
                mark = f"{number}. " if numbered else "- "
                out += wrap(text, mark, " " * len(mark))
                for item in sub:
                    out += wrap(item, "    - ", "      ")
        elif kind == "table":
            out += text_table(data)
        out.append("")
        previous = kind
    return "\r\n".join(out).rstrip() + "\r\n"


def render_html(blocks):
    def e(text):
        return html.escape(french(text), quote=False)

    title = next(data[1] for kind, data in blocks if kind == "heading")
    out = ["<!DOCTYPE html>", '<html lang="fr">', "<head>", '<meta charset="utf-8">',
           f"<title>{e(title)}</title>", "<style>",
           "nav ol { columns: 2; }",
           "body { font-family: Segoe UI, Arial, sans-serif; max-width: 60em; margin: 2em auto;"
           " padding: 0 1em; line-height: 1.45; color: #222; }",
           "h1 { font-size: 1.6em; } h2 { margin-top: 2em; border-bottom: 1px solid #ccc; }",
           "pre { background: #f4f4f4; padding: .6em; overflow-x: auto; }",
           "table { border-collapse: collapse; margin: 1em 0; }",
           "th, td { border: 1px solid #bbb; padding: .3em .5em; vertical-align: top;"
           " text-align: left; }",
           "th { background: #eee; }",
           "@media print { pre { white-space: pre-wrap; } }",
           "</style>", "</head>", "<body>"]
    contents = sections(blocks)
    for kind, data in blocks:
        if kind == "heading":
            level, text = data
            if contents and level == 2:
                out.append("<nav><h2>Sommaire</h2><ol>")
                out += [f'<li><a href="#s{n}">{e(name)}</a></li>' for n, name in enumerate(contents, 1)]
                out.append("</ol></nav>")
                contents = []
            if level == 2:
                out.append(f'<h2 id="s{sections(blocks).index(text) + 1}">{e(text)}</h2>')
                continue
            out.append(f"<h{level}>{e(text)}</h{level}>")
        elif kind == "paragraph":
            out.append(f"<p>{e(data)}</p>")
        elif kind == "code":
            out.append("<pre>" + html.escape("\n".join(data), quote=False) + "</pre>")
        elif kind == "list":
            tag = "ol" if data[0][0] else "ul"
            out.append(f"<{tag}>")
            for _, text, sub in data:
                inner = "".join(f"<li>{e(item)}</li>" for item in sub)
                out.append(f"<li>{e(text)}" + (f"<ul>{inner}</ul>" if sub else "") + "</li>")
            out.append(f"</{tag}>")
        elif kind == "table":
            out.append("<table>")
            out.append("<tr>" + "".join(f"<th>{e(c)}</th>" for c in data[0]) + "</tr>")
            for row in data[1:]:
                out.append("<tr>" + "".join(f"<td>{e(c)}</td>" for c in row) + "</tr>")
            out.append("</table>")
    out += ["</body>", "</html>", ""]
    return "\n".join(out)


def write_guide(folder, source=SOURCE):
    """Writes both forms of the guide into `folder`; returns their paths."""
    blocks = parse(Path(source).read_text(encoding="utf-8"))
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    text, page = folder / TEXT_NAME, folder / HTML_NAME
    text.write_bytes(b"\xef\xbb\xbf" + render_text(blocks).encode("utf-8"))
    page.write_bytes(render_html(blocks).encode("utf-8"))
    return text, page


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--source", default=str(SOURCE))
    args = parser.parse_args(argv)
    for path in write_guide(args.out, args.source):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
