#!/usr/bin/python3
"""Start to first window, the Windows programs under Wine against the Linux ones: `install`
from an installation media and `vexinstall`, on an Xvfb display of its own without a window
manager. The sides alternate in rounds of A B B A; before each run no window of the program is
left and the Wine prefix (started once beforehand, as a user's Windows is up) is idle; each run
must show the program's window (its title, and not a message box) and end once its X connection
is cut. `vexinstall` runs from a product folder of the media, beside its "_logver.lic": without
it, its first window would be the box that says the file is missing. Prints medians with their
spread and the ratio Wine / Linux.

Needs build/release (cmake --preset release) and build/windows (the windows preset; its media
is made here when missing).

  bench/windows/run_first_window_bench.py [--rounds 4] [--program install|vexinstall]
"""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "bench"))
sys.path.insert(0, str(SOURCE / "tests" / "programs"))
from alternate import alternate, report  # noqa: E402
from first_window import first_window  # noqa: E402
from xdriver import XServer, wait_until  # noqa: E402

RELEASE = SOURCE / "build" / "release" / "bin"
WINDOWS = SOURCE / "build" / "windows"
TITLES = {"install": "^Installation Chronalis$", "vexinstall": "^Centre de téléchargement$"}


def linux_media(work):
    """A Linux media of the release programs; its servers are never reached before the first
    window."""
    key = work / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    str(key), "-out", str(work / "cert.pem"), "-subj", "/CN=bench", "-days", "1"],
                   check=True, capture_output=True)
    media = work / "media"
    subprocess.run([sys.executable, str(SOURCE / "tests" / "fixtures" / "make_media.py"), "media",
                    "--out", str(media), "--install", str(RELEASE / "install"),
                    "--vexinstall", str(RELEASE / "vexinstall"), "--client",
                    str(RELEASE / "client"), "--web-port", "1", "--ftp-port", "2",
                    "--ca", str(work / "cert.pem"), "--public-key", str(work / "cert.pem")],
                   check=True, stdout=subprocess.DEVNULL)
    return media


def product_folder(media, out, centre):
    """The product's folder as the installation leaves it: its files, "_logver.lic" and the
    download centre with its settings."""
    shutil.copytree(media / "ishield" / "CHRr" / "22", out)
    shutil.copy2(media / "commun" / centre, out / centre)
    shutil.copy2(media / "commun" / "vexinstall.ini", out / "vexinstall.ini")
    if not (out / "_logver.lic").exists():
        sys.exit(f"{out}: no _logver.lic in the media's product folder")
    return out / centre


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--program", choices=sorted(TITLES), action="append")
    args = parser.parse_args()
    if not (WINDOWS / "media" / "install.exe").exists():
        subprocess.run(["bash", str(SOURCE / "scripts" / "windows-media.sh")], check=True,
                       stdout=subprocess.DEVNULL)

    with tempfile.TemporaryDirectory(prefix="first-window-") as tmp, XServer() as x:
        work = Path(tmp)
        media = linux_media(work)
        linux_centre = product_folder(media, work / "linux-product", "vexinstall.exe")
        wine_centre = product_folder(WINDOWS / "media", work / "wine-product", "vexinstall.exe")
        wine_env = x.env({"WINEPREFIX": str(work / "prefix"), "WINEDEBUG": "-all",
                          "HOME": str(work)})
        (work / "prefix").mkdir()
        subprocess.run(["wineserver", "-p"], env=wine_env, check=True)
        subprocess.run(["wineboot", "-i"], env=wine_env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sides = {
            "install": {"a": ["wine", str(WINDOWS / "media" / "install.exe")],
                        "b": [str(media / "install")]},
            "vexinstall": {"a": ["wine", str(wine_centre)], "b": [str(linux_centre)]},
        }
        try:
            for program in args.program or sorted(TITLES):
                title = TITLES[program]
                ended = {}

                def prepare():
                    wait_until(lambda: not x.windows(title), 30, what="no window left")

                def run_side(side):
                    env = wine_env if side == "a" else x.env()
                    elapsed, ended[side] = first_window(title, sides[program][side], env)
                    return elapsed

                def check(side):
                    if not ended[side]:
                        sys.exit(f"{program} ({side}) did not end with its X connection")

                print(f"--- {program}: start to first window")
                times = alternate(run_side, prepare, check, args.rounds, warmup=1)
                report({"a": "Wine", "b": "Linux"}, times)
        finally:
            subprocess.run(["wineserver", "-k"], env=wine_env)


if __name__ == "__main__":
    main()
