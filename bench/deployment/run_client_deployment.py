#!/usr/bin/python3
"""A school's deployment: `client /quiet` on many simulated workstations, a few at a time.

    run_client_deployment.py [--client build/release/bin/client] [--stations 200]
        [--parallel 2] [--libraries 24] [--library-mb 1.5] [--work DIR] [--keep]

Each workstation is a relocated root (VEXCD_RACINE) with its system folders; all of them run
the one client of a shared installation folder (the program, "_logver.lic" and "dll"), as a
domain's start-up script does. Each run must exit 0 and leave every library whole and one
shortcut. Reports the time per workstation (median, quartiles, 90th centile, slowest), the total, and
the shares of a run: the same libraries copied by the operating system's `cp` into a fresh
folder, and the program started and ended without work (`client /?`), each timed the same
way on the same workstation (the client and `cp` in alternating order, both outputs checked),
against the client's whole run.

The goal: the time per workstation is dominated by the library copy, not by starting the
program, reading the descriptor or writing the log and the shortcut.
"""
import argparse
import concurrent.futures
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

DESCRIPTOR = "01;8;14.0;CHR;Chronalis;\r\n"
# The documented statuses this benchmark relies on, as a Linux parent reads them (low 8 bits).
SUCCESS = 0
BAD_COMMAND_LINE = 1639 & 0xFF   # the usage, for "/?"
SYSTEM_FOLDERS = ("var/lib/vexcd", "usr/local/lib", "opt", "Desktop", "srv")


def make_share(work: Path, client: Path, libraries: int, size: int) -> Path:
    share = work / "serveur" / "Chronalis"
    (share / "dll").mkdir(parents=True)
    shutil.copy2(client, share / "client")
    (share / "_logver.lic").write_bytes(DESCRIPTOR.encode("ascii"))
    block = os.urandom(1 << 16)
    for n in range(libraries):
        with open(share / "dll" / f"bibli{n:02d}.dll", "wb") as out:
            left = size
            while left > 0:
                out.write(block[: min(left, len(block))])
                left -= len(block)
    return share


def make_station(work: Path, n: int) -> Path:
    root = work / "postes" / f"poste{n:03d}"
    for folder in SYSTEM_FOLDERS:
        (root / folder).mkdir(parents=True)
    return root


def deploy(share: Path, root: Path):
    env = dict(os.environ, VEXCD_RACINE=str(root), QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    start = time.perf_counter()
    done = subprocess.run([str(share / "client"), "/quiet", f"/log={root / 'client.log'}"],
                          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != SUCCESS:
        raise SystemExit(f"{root}: exit status {done.returncode}\n"
                         + (root / "client.log").read_text(errors="replace"))
    return elapsed


def start_only(share: Path, root: Path):
    """The program started and ended without work (its usage), for the fixed cost of a run."""
    env = dict(os.environ, VEXCD_RACINE=str(root), QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    start = time.perf_counter()
    done = subprocess.run([str(share / "client"), "/?"], env=env, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    # Any other status is a run that did something else than show its usage.
    if done.returncode != BAD_COMMAND_LINE:
        raise SystemExit(f"{root}: client /? ended with {done.returncode}, not "
                         f"{BAD_COMMAND_LINE} (the usage)")
    return elapsed


def copy_only(share: Path, root: Path):
    target = root / "copie-seule"
    start = time.perf_counter()
    subprocess.run(["cp", "-r", str(share / "dll"), str(target)], check=True)
    elapsed = time.perf_counter() - start
    names = sorted(p.name for p in (share / "dll").iterdir())
    _, mismatch, errors = filecmp.cmpfiles(share / "dll", target, names, shallow=False)
    if mismatch or errors:
        raise SystemExit(f"{target}: cp left the libraries not whole: {mismatch + errors}")
    return elapsed


def check(share: Path, root: Path):
    names = sorted(p.name for p in (share / "dll").iterdir())
    system = root / "usr/local/lib"
    match, mismatch, errors = filecmp.cmpfiles(share / "dll", system, names, shallow=False)
    if mismatch or errors:
        raise SystemExit(f"{root}: libraries not whole: {mismatch + errors}")
    shortcuts = list((root / "Desktop").iterdir())
    if len(shortcuts) != 1:
        raise SystemExit(f"{root}: {len(shortcuts)} shortcuts")


def workstation(share: Path, root: Path, first: bool, keep: bool):
    """One workstation from start to end: the deployment and the same libraries copied by `cp`
    into an empty folder of the same root, under the same load, in an order that alternates from
    one workstation to the next (so that neither side always finds the share's pages cached),
    each output checked; the root goes once checked (200 of them would fill a small disk)."""
    if first:
        elapsed = deploy(share, root)
        copy = copy_only(share, root)
    else:
        copy = copy_only(share, root)
        elapsed = deploy(share, root)
    check(share, root)
    started = start_only(share, root)
    if not keep:
        shutil.rmtree(root, ignore_errors=True)
    return elapsed, copy, started


def describe(name, times):
    ordered = sorted(times)
    p90 = ordered[int(0.9 * (len(ordered) - 1))]
    quartiles = statistics.quantiles(times, n=4)
    print(f"{name:<34} median {statistics.median(times) * 1000:8.1f} ms   "
          f"quartiles {quartiles[0] * 1000:.1f}-{quartiles[2] * 1000:.1f} ms   "
          f"p90 {p90 * 1000:8.1f} ms   slowest {ordered[-1] * 1000:8.1f} ms")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    here = Path(__file__).resolve().parents[2]
    parser.add_argument("--client", default=str(here / "build/release/bin/client"))
    parser.add_argument("--stations", type=int, default=200)
    parser.add_argument("--parallel", type=int, default=2)
    parser.add_argument("--libraries", type=int, default=24)
    parser.add_argument("--library-mb", type=float, default=1.5)
    parser.add_argument("--work", default=None)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args(argv)

    client = Path(args.client)
    if not client.exists():
        raise SystemExit(f"{client} missing: cmake --preset release && "
                         "cmake --build --preset release --target client_program")
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="vexcd-deploiement-"))
    size = int(args.library_mb * 1024 * 1024)
    try:
        share = make_share(work, client, args.libraries, size)
        stations = [make_station(work, n) for n in range(args.stations)]

        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
            results = list(pool.map(
                lambda n: workstation(share, stations[n], n % 2 == 0, args.keep),
                range(len(stations))))
        total = time.perf_counter() - start
        runs = [run for run, _, _ in results]
        copies = [copy for _, copy, _ in results]
        starts = [started for _, _, started in results]

        print(f"{args.stations} workstations, {args.parallel} at a time, "
              f"{args.libraries} libraries of {args.library_mb} MB "
              f"({args.libraries * size / 1e6:.0f} MB each)")
        describe("client /quiet, per workstation", runs)
        describe("library copy alone (cp -r)", copies)
        describe("program start alone (client /?)", starts)
        print(f"total: {total:.1f} s for the {args.stations} workstations "
              f"({total / args.stations * 1000:.1f} ms of wall time per workstation, "
              "the comparisons included)")
        share_of_copy = statistics.median(copies) / statistics.median(runs)
        print(f"library copy's share of a workstation's time: {share_of_copy:.0%}; "
              f"the program's start: {statistics.median(starts) / statistics.median(runs):.0%}")
        return 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
