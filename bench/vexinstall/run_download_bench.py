#!/usr/bin/python3
"""Download centre benchmarks against the local vendor test server (1 GB package):

  * FTP with explicit TLS: the download centre's transfer (signature checked) against
    `curl --ftp-ssl-control` of the same file; peak resident memory;
  * signature verification of the 1 GB file against `sha256sum`;
  * a download interrupted at 60%, then resumed: how much of the file travels again (server log),
    over HTTP (range request) and over FTP (REST).

Sides alternate A B B A in one run, each run starts from an empty output, both outputs are
checked against the package; medians with their spread (min-max) are printed.

  /usr/bin/python3 bench/vexinstall/run_download_bench.py [BUILD_DIR] [--cycles N] [--size BYTES]
(BUILD_DIR: a release build with VEX_BUILD_BENCH=ON; default build/release)
"""

import argparse
import filecmp
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "bench"))
from alternate import alternate, report  # noqa: E402


def run(argv, **kw):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **kw)


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def compare(label, sides, cycles, prepare, check, target):
    """The two sides of `sides` (name: argv), A B B A from `prepare()`, each output checked."""
    names = dict(zip("ab", sides))
    print(label)
    times = alternate(lambda side: timed(sides[names[side]]), prepare,
                      lambda side: check(names[side]), cycles)
    report(names, times, target)


def peak_rss_mb(argv):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return max(before, after) / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(TOP, "build", "release"))
    parser.add_argument("--cycles", type=int, default=3, help="A B B A rounds (2 runs per side each)")
    parser.add_argument("--size", type=int, default=1 << 30)
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "vexinstall", "bench_download")
    vexsign = os.path.join(args.build, "bin", "vexsign")
    for program in (bench, vexsign):
        if not os.access(program, os.X_OK):
            sys.exit("build %s first (release preset, VEX_BUILD_BENCH=ON)" % program)

    work = tempfile.mkdtemp(prefix="vexcd-download-bench.")
    server = None
    try:
        state = os.path.join(work, "state")
        packages = os.path.join(state, "root", "vex", "sv")
        out = os.path.join(work, "out")
        os.makedirs(packages)
        os.makedirs(out)
        package = os.path.join(packages, "package.exe")
        with open(package, "wb") as target, open("/dev/urandom", "rb") as source:
            left = args.size
            while left > 0:
                block = source.read(min(left, 1 << 20))
                target.write(block)
                left -= len(block)

        log = os.path.join(work, "server.log")
        server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(TOP, "tests", "fixtures", "vendor_server.py"),
             "--state", state, "--ftp-password", "bench", "--log", log],
            stdout=subprocess.PIPE, text=True)
        ready = json.loads(server.stdout.readline().split(" ", 1)[1])
        run([vexsign, "--key", ready["signing_private_key"], "--version", "14.0.3", package])
        key, ca = ready["signing_public_key"], ready["ca"]
        http, ftp = str(ready["http_port"]), str(ready["ftp_port"])
        control = "http://127.0.0.1:%s/__control" % http
        subprocess.run(["sync"], check=True)

        ours = os.path.join(out, "ours.exe")
        theirs = os.path.join(out, "curl.exe")

        def clean():
            for name in os.listdir(out):
                os.remove(os.path.join(out, name))

        def same(name):
            produced = ours if name.startswith("download") else theirs
            if not filecmp.cmp(package, produced, shallow=False):
                sys.exit("%s: output differs from the package" % name)

        # --- FTP with explicit TLS ---------------------------------------------------------
        sides = {
            "download centre": [bench, "ftp", "127.0.0.1", ftp, "package.exe", ours, key, ca, "bench"],
            # The same protocol as the download centre: TLS on the control connection, data in
            # clear ("--ssl-reqd" asks for encrypted data, which this server refuses with this
            # libcurl). curl's tool fails in active mode here ("sa_addr inet_ntop() failed",
            # exit 18) while the library works: it keeps its default passive mode; on loopback
            # the data connection's direction does not change the transfer's cost.
            "curl --ftp-ssl-control": ["curl", "-s", "-S", "--ftp-ssl-control", "--cacert", ca,
                                "-u", "vex-ftp:bench", "-o", theirs,
                                "ftp://127.0.0.1:%s/vex/sv/package.exe" % ftp],
        }
        compare("FTPS, %d MB" % (args.size >> 20), sides, args.cycles, clean, same, 1.05)
        clean()
        print("peak resident memory of the FTPS download (download centre): %.1f MB (target <= 32)"
              % peak_rss_mb(sides["download centre"]))

        # --- signature verification -------------------------------------------------------
        sides = {
            "verification": [bench, "verify", package, key],
            "sha256sum": ["sha256sum", package],
        }
        compare("signature check, %d MB" % (args.size >> 20), sides, args.cycles, lambda: None, lambda name: None, 1.10)

        # --- resume at 60% ----------------------------------------------------------------
        cut = args.size * 60 // 100
        for transport in ("http", "ftp"):
            clean()
            urllib.request.urlopen(control + "?reset=1").read()
            urllib.request.urlopen(control + "?mode=drop&path=/sv/package.exe&after=%d" % cut).read()
            first = subprocess.run([bench, "http", "127.0.0.1", http, "package.exe", ours, key],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            partial = os.path.getsize(ours + ".part")
            urllib.request.urlopen(control + "?mode=none&path=/sv/package.exe").read()
            if transport == "http":
                argv = [bench, "http", "127.0.0.1", http, "package.exe", ours, key]
            else:
                argv = [bench, "ftp", "127.0.0.1", ftp, "package.exe", ours, key, ca, "bench"]
            run(argv)
            same("download")
            stats = json.loads(urllib.request.urlopen(control + "?state=1").read())["stats"]
            if transport == "http":
                lines = re.findall(r"range /sv/package.exe from (\d+) \((\d+) bytes\)", open(log).read())
                again = int(lines[-1][1])
            else:
                again = args.size - stats.get("ftp REST offset", 0)
            print("resume over %s after a drop at 60%% (first attempt exit %d, %d bytes kept): "
                  "%.1f%% of the file travelled again (target <= 45%%)"
                  % (transport.upper(), first.returncode, partial, 100.0 * again / args.size))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
