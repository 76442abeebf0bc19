#!/usr/bin/python3
"""The exit statuses of the code (src/common/exit_status.h) against the table of the
administrator's guide (tools/deploi/guide.md), and the guide as the media carries it.

    guide_test.py --source TOP [--header FILE] [--guide FILE]

Each side is read from its own file: a value changed on one side only fails.
"""

import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Which row of the guide tells which status: the start of its "Signification" cell.
MEANINGS = {
    "Success": "Terminé avec succès",
    "AccessDenied": "Accès refusé",
    "Cancelled": "Annulé",
    "Failed": "Échec",
    "SourceAbsent": "Source absente",
    "AnotherRunInProgress": "Une autre exécution",
    "BadCommandLine": "Ligne de commande incorrecte",
    "RestartStarted": "Succès : le paquet a lui-même lancé le redémarrage",
    "RestartNeeded": "Succès : le paquet demande un redémarrage",
    "InputRefused": "Données refusées",
    "RetryLater": "Réessayer plus tard",
    "SignatureRefused": "Signature refusée",
    "ManualProcedureNeeded": "Procédure manuelle nécessaire",
    "NothingToDeploy": "Rien à déployer",
}
SECTION = "## Les codes de sortie"

failures = []


def check(condition, text):
    print(("ok   " if condition else "FAIL ") + text)
    if not condition:
        failures.append(text)


def header_statuses(path):
    body = re.search(r"enum class ExitStatus : int \{(.*?)\};", path.read_text(), re.S)
    if not body:
        sys.exit(f"{path}: no ExitStatus enumeration")
    return {name: int(value, 0) for name, value in
            re.findall(r"^\s*(\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*,", body.group(1), re.M)}


def tables(lines):
    """The tables of `lines`, each a list of rows of cells, without the separator rows."""
    found, current = [], None
    for line in lines + [""]:
        if line.startswith("|"):
            if not re.fullmatch(r"\|[-| ]+\|", line.strip()):
                current = (current or []) + [[c.strip() for c in line.strip().strip("|").split("|")]]
        elif current:
            found.append(current)
            current = None
    return found


def status_section(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    start = lines.index(SECTION)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return tables(lines[start:end])


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--header")
    parser.add_argument("--guide")
    args = parser.parse_args(argv)
    top = Path(args.source)
    header = header_statuses(Path(args.header or top / "src/common/exit_status.h"))
    guide_path = Path(args.guide or top / "tools/deploi/guide.md")
    status_tables = status_section(guide_path)

    check(set(header) == set(MEANINGS),
          f"this test knows every status of the code ({sorted(set(header) ^ set(MEANINGS))} differ)")
    table = status_tables[0]
    check(table[0][:3] == ["Code", "Hexadécimal", "Signification"],
          "the guide's first status table reads Code, Hexadécimal, Signification")
    rows = table[1:]
    for name, value in header.items():
        meaning = MEANINGS.get(name, "?")
        matching = [row for row in rows if row[2].startswith(meaning)]
        if len(matching) != 1:
            check(False, f"{name}: one row of the guide means « {meaning} » ({len(matching)} found)")
            continue
        decimal, hexadecimal = matching[0][0], matching[0][1]
        check(decimal == str(value), f"{name}: the guide gives {decimal}, the code {value}")
        check(hexadecimal == f"0x{value:08X}",
              f"{name}: the guide gives {hexadecimal}, the code 0x{value:08X}")
    check(len(rows) == len(header),
          f"the guide's table has one row per status ({len(rows)} rows, {len(header)} statuses)")

    values = set(header.values())
    for program_table in status_tables[1:]:
        for row in program_table[1:]:
            check(row[0].isdigit() and int(row[0]) in values,
                  f"the guide's per-program status {row[0]} is a status of the code")

    # The guide as the media builder lays it down: both forms, every status in each.
    with tempfile.TemporaryDirectory() as work:
        fake = Path(work, "programme")
        fake.write_bytes(b"")
        media = Path(work, "media")
        subprocess.run([sys.executable, str(top / "tests/fixtures/make_media.py"), "media",
                        "--windows", "--out", str(media), "--install", str(fake),
                        "--vexinstall", str(fake), "--client", str(fake)],
                       check=True, stdout=subprocess.DEVNULL)
        deploi = media / "ishield" / "deploi"
        text = (deploi / "LISEZMOI-deploiement.txt").read_bytes()
        page = (deploi / "guide-deploiement.html").read_bytes().decode("utf-8")
        check(text.startswith(b"\xef\xbb\xbf"), "the plain-text guide starts with its UTF-8 mark")
        check(b"\n" not in text.replace(b"\r\n", b""), "the plain-text guide's lines end CR LF")
        plain = text.decode("utf-8-sig")
        for name, value in header.items():
            for form in (str(value), f"0x{value:08X}"):
                check(form in plain and f"<td>{form}</td>" in page,
                      f"{name}: {form} in both forms of the guide on the media")
        check("Fin, code de sortie" in plain, "the guide tells the log's last line")

    print("FAILED" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
