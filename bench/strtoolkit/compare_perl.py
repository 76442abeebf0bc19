#!/usr/bin/python3
"""Times ReplaceAll, Split, ListMatch and CountSubString of the string toolkit against the same
operations in Perl over one 10 MB text, in one run, and prints the ratios (toolkit / Perl).

Usage: compare_perl.py [path/to/strtoolkit_bench]   (default: build/release/bench/strtoolkit/strtoolkit_bench)
Both sides are timed in CPU time, the median of RUNS runs each (default 7), without reading the
file; the machine's load is printed before and after, since a loaded machine slows both sides
unevenly.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

BENCH = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "release", "bench",
    "strtoolkit", "strtoolkit_bench")
WORDS = ["lycée", "collège", "emploi", "du", "temps", "salle", "professeur", "classe",
         "groupe", "cours"]
RUNS = int(os.environ.get("RUNS", "7"))

# Perl forms of the same operations; each leaves its result alive until it is timed.
PERL = {
    "ReplaceAll": r'my $t = $_; $t =~ s/\d+/N/g;',
    "Split": r'my @a = split /;/, $_, -1;',
    "ListMatch": r'my @a = /\d+/g;',
    "CountSubString": r'my ($n, $p) = (0, 0); while (($p = index($_, "professeur", $p)) >= 0) { $n++; $p++ }',
}
PERL_RUNNER = r'''
use Time::HiRes qw(clock);
for my $run (1 .. %d) { my $c0 = clock(); { %s; my $c1 = clock(); printf "%%.6f\n", $c1 - $c0; } }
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


def toolkit_times(text_path):
    out = subprocess.run(
        [BENCH, "--benchmark_filter=BM_Text", "--benchmark_format=json",
         f"--benchmark_repetitions={RUNS}", "--benchmark_report_aggregates_only=false"],
        env=dict(os.environ, STRTOOLKIT_TEXT=text_path), check=True, capture_output=True,
        text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/")[0].removeprefix("BM_Text")
        seconds = b["cpu_time"] / 1000.0  # benchmarks report milliseconds
        runs.setdefault(name, []).append(seconds)
    return {name: statistics.median(times) for name, times in runs.items()}


def perl_time(text_path, code):
    out = subprocess.run(["perl", "-0777", "-ne", PERL_RUNNER % (RUNS, code), text_path],
                         check=True, capture_output=True, text=True).stdout
    return statistics.median(float(line) for line in out.split())


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return "load average " + " ".join(f.read().split()[:3])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        text_path = os.path.join(tmp, "text.txt")
        build_text(text_path)
        print(f"before: {load()}, {os.cpu_count()} cores; median of {RUNS} runs")
        ours = toolkit_times(text_path)
        print(f"{'operation':<16}{'toolkit (ms)':>14}{'perl (ms)':>12}{'ratio':>8}")
        for name, code in PERL.items():
            theirs = perl_time(text_path, code)
            print(f"{name:<16}{ours[name] * 1000:>14.1f}{theirs * 1000:>12.1f}"
                  f"{ours[name] / theirs:>8.2f}")
        print(f"after: {load()}")


if __name__ == "__main__":
    main()
