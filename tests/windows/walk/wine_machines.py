"""The machines of a school as Wine prefixes, and what they are given: the vendor's signed
packages and the Windows installation media of this build. Shared by the walk under Wine
(wine_walk.py) and the unattended runs (unattended_runs.py).

Programs run through the X server `x` (tests/programs/xdriver.py), which gives them its
display.
"""

import shutil
import struct
import subprocess
from pathlib import Path

from xdriver import DriverError

SOURCE = Path(__file__).resolve().parents[3]
PYTHON = "/usr/bin/python3"
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
# Wine draws with the fonts it finds: its own Tahoma (Debian's fonts-wine), as Windows' dialogs
# use it, and Debian's DejaVu in place of the other Windows fonts.
FONT_SUBSTITUTES = {"MS Shell Dlg": "Tahoma", "MS Shell Dlg 2": "Tahoma", "Segoe UI": "Tahoma",
                    "Microsoft Sans Serif": "DejaVu Sans", "Arial": "DejaVu Sans",
                    "Verdana": "DejaVu Sans", "Times New Roman": "DejaVu Serif",
                    "Courier New": "DejaVu Sans Mono"}


class WineMachines:
    def __init__(self, work, x):
        self.work = Path(work)
        self.x = x

    def machine(self, name):
        """A Wine prefix of its own (64-bit), booted, with the fonts mapped."""
        home = self.work / name / "home"
        (home / "Desktop").mkdir(parents=True)
        env = {"WINEPREFIX": str(self.work / name / "prefix"), "HOME": str(home),
               "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
               "LANG": "fr_FR.UTF-8", "LC_ALL": "", "LOCPATH": str(self.french_locale()),
               "WINEARCH": "win64"}
        self.wine(env, ["wineboot", "-i"], timeout=180)
        # Wine's own Tahoma, where the programs' font look-up finds it.
        for font in Path("/usr/share/wine/fonts").glob("tahoma*.ttf"):
            shutil.copy2(font, self.drive_c(env) / "windows" / "Fonts" / font.name)
        fonts = self.work / name / "fonts.reg"
        fonts.write_text("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\"
                         "CurrentVersion\\FontSubstitutes]\n"
                         + "".join(f'"{font}"="{replacement}"\n'
                                   for font, replacement in FONT_SUBSTITUTES.items()))
        self.wine(env, ["regedit", "/S", str(fonts)])
        return env

    def french_locale(self):
        """fr_FR.UTF-8, compiled into the work folder when the machine lacks it. Without it
        Wine falls back to the C locale: an English Windows whose file names cannot hold "é",
        where no French school's machine is."""
        folder = self.work / "locales"
        if not (folder / "fr_FR.UTF-8").exists():
            folder.mkdir(exist_ok=True)
            subprocess.run(["localedef", "-i", "fr_FR", "-f", "UTF-8",
                            str(folder / "fr_FR.UTF-8")], check=True, capture_output=True)
        return folder

    def stop(self, names):
        """Ends the Wine servers of the machines `names`."""
        for name in names:
            prefix = self.work / name / "prefix"
            if prefix.exists():
                subprocess.run(["wineserver", "-k"], env={**self.x.env(), "WINEPREFIX": str(prefix)},
                               capture_output=True, timeout=60)

    def wine(self, env, argv, timeout=120, check=True):
        result = subprocess.run(["wine", *argv], env=self.x.env(env), capture_output=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise DriverError(f"wine {' '.join(argv)}: {result.returncode} "
                              f"{result.stderr.decode(errors='replace')[-500:]}")
        return result.stdout.decode("utf-8", "replace")

    def drive_c(self, env):
        return Path(env["WINEPREFIX"]) / "drive_c"

    def registry_values(self, env, key, view=None):
        """The values of a key as reg.exe lists them ({name: (type, data)}), in the 32- or
        64-bit view; None when the key does not exist."""
        argv = ["wine", "reg", "query", key] + ([f"/reg:{view}"] if view else [])
        result = subprocess.run(argv, env=self.x.env(env), capture_output=True, timeout=60)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            # "    name    REG_SZ    data": names may hold spaces, the type never does.
            name, kind, data = (line.strip().split("    ", 2) + ["", ""])[:3]
            if line.startswith("    ") and kind.startswith("REG_"):
                values[name.strip()] = (kind.strip(), data.strip())
        return values

    def registry_value(self, env, key, name, view=None):
        values = self.registry_values(env, key, view) or {}
        for found, (_, data) in values.items():
            if found.lower() == name.lower():
                return data
        return None

    def set_proxy_script(self, env, url):
        """The user's Internet settings on `env`: the automatic configuration script `url`,
        nothing detected, no proxy of their own; None removes them. The value is the one
        Wine's WinHTTP reads (as Windows writes it): a header of three 32-bit words (0x46, a
        change counter, the flags: 1 direct, 2 proxy, 4 script, 8 detection), then the proxy,
        its exceptions and the script's address, each its length and its text. Wine reads no
        separate "AutoConfigURL" value."""
        key = INTERNET_SETTINGS + r"\Connections"
        if url is None:
            self.wine(env, ["reg", "delete", key, "/v", "DefaultConnectionSettings", "/f"],
                      check=False)
            return
        address = url.encode("ascii")
        blob = (struct.pack("<5I", 0x46, 1, 1 | 4, 0, 0) + struct.pack("<I", len(address))
                + address + bytes(32))
        self.wine(env, ["reg", "add", key, "/v", "DefaultConnectionSettings", "/t", "REG_BINARY",
                        "/d", blob.hex(), "/f"])

    def desktop_shortcuts(self, env):
        users = self.drive_c(env) / "users"
        found = list(users.glob("*/Desktop/*.lnk")) + list(users.glob("*/Desktop/*.LNK"))
        found += list((Path(env["HOME"]) / "Desktop").glob("*.[lL][nN][kK]"))
        return sorted({link.resolve() for link in found})

    def lnkinfo(self, link):
        result = subprocess.run(["lnkinfo", str(link)], capture_output=True, timeout=30)
        return result.stdout.decode("utf-8", "replace")

    def sign_packages(self, env, ready, bin_dir, demo_package):
        """The Windows demonstration packages, signed with vexsign.exe under Wine, into the
        vendor servers' packages folder."""
        vexsign = self.work / "vexsign"
        vexsign.write_text(f'#!/bin/sh\nexec wine "{bin_dir}/vexsign.exe" "$@"\n')
        vexsign.chmod(0o755)
        subprocess.run(
            [PYTHON, str(SOURCE / "tests/fixtures/make_media.py"), "packages",
             "--out", ready["packages"], "--vexsign", str(vexsign),
             "--key", ready["signing_private_key"], "--windows-program", str(demo_package)],
            check=True, env=self.x.env(env), stdout=subprocess.DEVNULL)

    def media(self, ready, bin_dir):
        """The Windows installation media, its download centre set for the vendor servers."""
        out = self.work / "media"
        subprocess.run(
            ["bash", str(SOURCE / "scripts/windows-media.sh"), "--out", str(out),
             "--bin", str(bin_dir), "--web-port", str(ready["http_port"]),
             "--ftp-port", str(ready["ftp_port"]), "--ca", ready["ca"],
             "--public-key", ready["signing_public_key"]],
            check=True, stdout=subprocess.DEVNULL)
        return out


def end_of_run(run, keep):
    """The run's status; its traces stay when a check failed or when asked, else they go."""
    if run.failures or keep:
        print(f"traces : {run.work}")
    else:
        shutil.rmtree(run.work, ignore_errors=True)
    return 1 if run.failures else 0
