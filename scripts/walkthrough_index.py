#!/usr/bin/python3
"""Writes index.html in a walk-through's pictures folder: the summary of the checks, then every
picture in the order it was taken, with its one-line caption (pages.txt). Standard library only.

    walkthrough_index.py SHOTS_DIR
"""

import html
import sys
from pathlib import Path


def main(folder: Path) -> int:
    pages = []
    listing = folder / "pages.txt"
    if listing.exists():
        for line in listing.read_text(encoding="utf-8").splitlines():
            if "\t" in line:
                pages.append(line.split("\t", 1))
    summary_file = folder / "summary.txt"
    summary = summary_file.read_text(encoding="utf-8") if summary_file.exists() else ""
    failed = sum(1 for line in summary.splitlines() if line.startswith("ÉCHEC"))
    passed = sum(1 for line in summary.splitlines() if line.startswith("OK"))

    out = [
        "<!DOCTYPE html>",
        '<html lang="fr"><head><meta charset="utf-8"><title>Chronalis : visite guidée</title>',
        "<style>body{font-family:sans-serif;margin:2em;max-width:1100px}"
        "figure{margin:0 0 2.5em 0}figcaption{font-weight:bold;margin:.4em 0}"
        "img{border:1px solid #999;max-width:100%}"
        ".ok{color:#176117}.ko{color:#a00;font-weight:bold}.note{color:#555}"
        "pre{background:#f4f4f4;padding:1em;white-space:pre-wrap}</style></head><body>",
        "<h1>Installation de Chronalis Réseau, de bout en bout</h1>",
        f"<p>{len(pages)} images, {passed} vérifications réussies, {failed} en échec.</p>",
        "<h2>Ce qui a été vérifié</h2><pre>",
    ]
    for line in summary.splitlines():
        css = "ok" if line.startswith("OK") else "ko" if line.startswith("ÉCHEC") else "note"
        out.append(f'<span class="{css}">{html.escape(line)}</span>')
    out.append("</pre><h2>Les pages, dans l'ordre</h2>")
    for number, (file, caption) in enumerate(pages, 1):
        out.append(
            f'<figure><figcaption>{number}. {html.escape(caption)}</figcaption>'
            f'<img src="{html.escape(file)}" alt="{html.escape(caption)}"></figure>')
    out.append("</body></html>")
    (folder / "index.html").write_text("\n".join(out) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(Path(sys.argv[1])))
