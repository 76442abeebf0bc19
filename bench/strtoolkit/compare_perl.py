#!/usr/bin/python3
"""Times ReplaceAll, Split, ListMatch and CountSubString of the string toolkit against the same
operations in Perl over one 10 MB text, in one run, and prints the ratios (toolkit / Perl).

Usage: compare_perl.py [build folder]   (default: build/release)
Each side runs in fresh processes (strtoolkit_text_operations and perl -0777), each process
calling the operation CALLS times (default 8): the first call is a program's cold start, the
later ones a program that calls it again and again. The sides alternate, toolkit, Perl, Perl,
toolkit, for ROUNDS rounds (default 3), and every call's result check (counts and UTF-8
lengths) must agree. Times are CPU times of the call alone; the figures are medians, with the
lowest and highest value, over every process (first call) or every later call (repeated). The
machine's load is printed before and after, since a loaded machine slows both sides unevenly.
"""
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "release")
DRIVER = os.path.join(BUILD, "bench", "strtoolkit", "strtoolkit_text_operations")
WORDS = ["lycée", "collège", "emploi", "du", "temps", "salle", "professeur", "classe",
         "groupe", "cours"]
CALLS = int(os.environ.get("CALLS", "8"))
ROUNDS = int(os.environ.get("ROUNDS", "3"))

# Perl forms of the same operations on the text's UTF-8 bytes, with the same result check; each
# result stays alive until its call is timed.
PERL = {
    "ReplaceAll": (r'my $t = $_; $t =~ s/\d+/N/g;', 'length($t)'),
    "Split": (r'my @a = split /;/, $_, -1;', 'scalar(@a)'),
    "ListMatch": (r'my @a = /\d+/g;', 'scalar(@a) + length(join("", @a))'),
    "CountSubString": (r'my ($n, $p) = (0, 0); '
                       r'while (($p = index($_, "professeur", $p)) >= 0) { $n++; $p++ }', '$n'),
}
PERL_RUNNER = r'''
use Time::HiRes qw(clock);
for my $run (1 .. %d) {
    my $c0 = clock(); { %s; my $c1 = clock(); printf "%%.6f %%d\n", $c1 - $c0, %s; } }
'''


def build_text(path):
    parts, size, i = [], 0, 0
    while size < 10_000_000:
        piece = f"{WORDS[i % 10]} {WORDS[(i * 7) % 10]} {i % 997};"
        if i % 8 == 7:
            piece += "\n"
        parts.append(piece)
        size += len(piece)
        i += 1
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))


def calls(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return [(float(t), int(c)) for t, c in (line.split() for line in out.splitlines())]


def toolkit(name, text_path):
    return calls([DRIVER, name, text_path, str(CALLS)])


def perl(name, text_path):
    code, check = PERL[name]
    return calls(["perl", "-0777", "-ne", PERL_RUNNER % (CALLS, code, check), text_path])


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return "load average " + " ".join(f.read().split()[:3])


def summary(times):
    return statistics.median(times), min(times), max(times)


def cell(times):
    median, low, high = summary(times)
    return f"{median * 1000:8.1f} [{low * 1000:6.1f}-{high * 1000:6.1f}]"


def main():
    with tempfile.TemporaryDirectory() as tmp:
        text_path = os.path.join(tmp, "text.txt")
        build_text(text_path)
        print(f"before: {load()}, {os.cpu_count()} cores; {ROUNDS} rounds of toolkit, Perl, "
              f"Perl, toolkit; {CALLS} calls per process")
        print("ms: median [lowest-highest]")
        print(f"{'operation':<15}{'call':<9}{'toolkit':>24}{'perl':>24}{'ratio':>7}")
        failed = False
        for name in PERL:
            runs = {"toolkit": [], "perl": []}
            for _ in range(ROUNDS):
                for side in ("toolkit", "perl", "perl", "toolkit"):
                    runs[side].append(toolkit(name, text_path) if side == "toolkit"
                                      else perl(name, text_path))
            checks = {c for side in runs.values() for run in side for _, c in run}
            if len(checks) != 1:
                failed = True
                print(f"{name}: results differ: {sorted(checks)}")
            for label, pick in (("first", lambda run: run[:1]), ("repeated", lambda run: run[1:])):
                ours = [t for run in runs["toolkit"] for t, _ in pick(run)]
                theirs = [t for run in runs["perl"] for t, _ in pick(run)]
                if not ours or not theirs:
                    continue
                ratio = statistics.median(ours) / statistics.median(theirs)
                print(f"{name:<15}{label:<9}{cell(ours):>24}{cell(theirs):>24}{ratio:>7.2f}")
        print(f"after: {load()}")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
