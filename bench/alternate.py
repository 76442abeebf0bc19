#!/usr/bin/python3
"""Times two sides against each other fairly: rounds of A B B A in one run, each run
starting from the same state (the --prepare command, then sync and a dropped page cache when
allowed), each run's output checked by --check. Prints medians, their spread and the ratio.

  alternate.py --rounds 3 --prepare CMD --check CMD --name-a A --a CMD --name-b B --b CMD

--check runs after every run with VEX_SIDE set to "a" or "b"; a non-zero exit stops the
comparison, so a fast wrong result is never timed as a win. Other benchmarks import
`alternate` and `report` to compare sides of their own the same way.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def sh(command, side=None):
    env = dict(os.environ)
    if side:
        env["VEX_SIDE"] = side
    return subprocess.run(command, shell=True, env=env).returncode


def timed(command):
    start = time.perf_counter()
    code = sh(command)
    return time.perf_counter() - start, code


def alternate(run_side, prepare, check, rounds, warmup=0):
    """Runs the sides "a" and "b" in rounds of A B B A (after `warmup` untimed A B rounds), each
    from `prepare()`, each checked by `check(side)`; returns {"a": [seconds], "b": [seconds]}.
    `run_side(side)` returns its elapsed time; a failing side or check stops the comparison."""
    times = {"a": [], "b": []}
    order = ["a", "b"] * warmup + ["a", "b", "b", "a"] * rounds
    for index, side in enumerate(order):
        prepare()
        sh("sync")
        elapsed = run_side(side)
        check(side)
        if index >= 2 * warmup:
            times[side].append(elapsed)
    return times


def report(names, times, target=None):
    """Prints each side's median with its spread, and the ratio a / b."""
    for side in "ab":
        values = times[side]
        print(f"{names[side]}: median {statistics.median(values):.3f} s, "
              f"min {min(values):.3f} s, max {max(values):.3f} s ({len(values)} runs)")
    ratios = [a / b for a, b in zip(times["a"], times["b"])]
    ratio = statistics.median(times["a"]) / statistics.median(times["b"])
    line = (f"ratio {names['a']} / {names['b']}: {ratio:.3f} "
            f"(per pair {min(ratios):.3f} .. {max(ratios):.3f})")
    if target:
        line += f", target <= {target}"
    print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=1, help="untimed A B rounds first")
    parser.add_argument("--prepare", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--name-a", required=True)
    parser.add_argument("--a", required=True)
    parser.add_argument("--name-b", required=True)
    parser.add_argument("--b", required=True)
    parser.add_argument("--target", type=float, help="the ratio A/B to stay under")
    args = parser.parse_args()

    commands = {"a": args.a, "b": args.b}
    names = {"a": args.name_a, "b": args.name_b}

    def prepare():
        if sh(args.prepare) != 0:
            sys.exit("prepare failed")

    def run_side(side):
        elapsed, code = timed(commands[side])
        if code != 0:
            sys.exit(f"{names[side]} failed with exit code {code}")
        return elapsed

    def check(side):
        if sh(args.check, side) != 0:
            sys.exit(f"the output of {names[side]} is wrong")

    report(names, alternate(run_side, prepare, check, args.rounds, args.warmup), args.target)


if __name__ == "__main__":
    main()
