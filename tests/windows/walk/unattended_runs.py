#!/usr/bin/python3
"""The shipped programs run unattended (/quiet) under Wine, as a deployment tool runs them on
the machines of a school: the server installed from the media and its download centre, a
workstation equipped from the server's shared folder, then both given back; and the exit
status of each documented outcome that can be brought about without a person.

    unattended_runs.py --bin build/windows/bin --demo-package DEMO.EXE --helper HELPER.EXE

Each program is started from a batch file, as a start-up script or a scheduled task starts
it, and its status read there: `wine` itself passes on only 8 bits of it. Two Wine prefixes
stand for the two machines, as in the walk (wine_walk.py). Prints one line per check; exits
non-zero when one failed.
"""

import argparse
import filecmp
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(SOURCE / "tests" / "programs"))
from loopback_proxy import ScriptServer, Tinyproxy  # noqa: E402
from screens import EXIT_STATUSES, PACKAGE  # noqa: E402
from vendor_servers import VendorServers  # noqa: E402
from wine_machines import WineMachines, end_of_run  # noqa: E402
from xdriver import DriverError, XServer  # noqa: E402

PRODUCT_KEY = r"HKLM\SOFTWARE\VEXCD\CHR"
ENTRY_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\VEXCD_CHR"
SHARED_DLLS = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs"
SERVER_SHORTCUT = "Chronalis 14.0.lnk"
STATION_SHORTCUT = "Chronalis Réseau 14.0.lnk"
LIBRARIES = ("chrdx.dll", "libeay32.dll", "ssleay32.dll", "vexcore.dll")
OTHER_PROGRAMS_LIBRARY = "chrdx.dll"  # in the system folder before the workstation's first run
DETAILS = ("[Etablissement]\r\nNom de l'établissement = Lycée des Moulins\r\n"
           "Adresse de l'établissement = 3 rue des Écoles\r\nCode Postal = 69001\r\n"
           "Ville = Lyon\r\n")
ACCENTED = "Données élèves/Modèle œuvre.txt"
INSTALL = (r'start "" /wait C:\media\install.exe /quiet /accept /dir=C:\Chronalis '
           r"/details=C:\deploi\coordonnees.ini /nodownload")


class Runs(WineMachines):
    def __init__(self, args, x):
        super().__init__(tempfile.mkdtemp(prefix="wine-unattended-", dir=args.work), x)
        self.args = args
        self.failures = 0
        self.vendor = None

    def check(self, ok, what):
        print(f"{'OK    ' if ok else 'ÉCHEC '} {what}", flush=True)
        if not ok:
            self.failures += 1
        return ok

    def status(self, env, name, command, variables=()):
        """Runs `command` (one line of a batch file) on the machine `env`, with the variables
        `variables` (name, value) set before; its exit status, and the log it wrote to
        C:\\deploi\\<name>.log (/log= is added to a `start` line)."""
        folder = self.drive_c(env) / "deploi"
        folder.mkdir(exist_ok=True)
        log = folder / f"{name}.log"
        if command.startswith("start "):
            command += f" /log=C:\\deploi\\{name}.log"
        # The status goes to a file: Wine's services, started by the first program of a
        # prefix, would hold a pipe open long after the batch file ended.
        lines = ["@echo off", *(f"set {variable}={value}" for variable, value in variables),
                 command, f"echo statut %ERRORLEVEL% > C:\\deploi\\{name}.statut"]
        (folder / f"{name}.bat").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
        subprocess.run(["wine", "cmd", "/c", f"C:\\deploi\\{name}.bat"], env=self.x.env(env),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        status = folder / f"{name}.statut"
        if not status.exists():
            raise DriverError(f"{name}: the batch file wrote no status")
        text = log.read_bytes().decode("cp1252", "replace") if log.exists() else ""
        return int(status.read_text().split()[1]), text

    def expect(self, env, name, command, status, variables=(), log_line=None):
        got, log = self.status(env, name, command, variables)
        expected = EXIT_STATUSES[status]
        self.check(got == expected,
                   f"{name} : {status} ({expected:#x}), obtenu {got:#x}"
                   + ("" if got == expected else f"\n{log}"))
        if log_line is not None:
            self.check(log_line in log, f"{name} : le journal dit « {log_line} »"
                       + ("" if log_line in log else f"\n{log}"))
        return log

    def installed_programs(self, env):
        """What `wine uninstaller --list` lists: "key|||name" lines."""
        return self.wine(env, ["uninstaller", "--list"]).splitlines()

    def shared_dlls(self, env):
        """The counts of the shared libraries, by lower-case path."""
        values = self.registry_values(env, SHARED_DLLS, view=32) or {}
        return {name.lower(): int(data, 16) for name, (_, data) in values.items()}

    def close(self):
        if self.vendor is not None:
            self.vendor.close()


def named(links, name):
    return [link for link in links if link.name.lower() == name.lower()]


def server_install(runs, server, media):
    """Rows 1 and 2: the server installed from the media, its entry among the installed
    programs; the download centre over FTP in passive mode, the vendor refusing active mode."""
    shutil.copytree(media, runs.drive_c(server) / "media")
    # A product's folder and file named in French, beside the demonstration ones.
    french = runs.drive_c(server) / "media" / "ishield" / "CHRr" / "22" / ACCENTED
    french.parent.mkdir()
    french.write_text("modèle\r\n", encoding="utf-8")
    (runs.drive_c(server) / "deploi").mkdir()
    (runs.drive_c(server) / "deploi" / "coordonnees.ini").write_text(DETAILS, encoding="utf-8")
    runs.expect(server, "install", INSTALL, "Success")
    copied = runs.drive_c(server) / "Chronalis" / ACCENTED
    runs.check(copied.exists() and filecmp.cmp(copied, french, shallow=False),
               f"C:\\Chronalis\\{ACCENTED.replace('/', chr(92))} copié sous son nom "
               f"({sorted(p.name for p in copied.parent.parent.iterdir())})")
    entry = runs.registry_values(server, ENTRY_KEY, view=32) or {}
    quiet = entry.get("QuietUninstallString", (None, None))[1]
    runs.check(quiet == r'"C:\Chronalis\install.exe" /quiet /uninstall',
               f"l'entrée VEXCD_CHR des programmes installés, QuietUninstallString : {quiet}")
    runs.check(entry.get("DisplayName") == ("REG_SZ", "Chronalis")
               and entry.get("InstallLocation") == ("REG_SZ", "C:\\Chronalis"),
               f"l'entrée nomme Chronalis et C:\\Chronalis ({entry})")
    listed = runs.installed_programs(server)
    runs.check("VEXCD_CHR|||Chronalis" in listed,
               f"wine uninstaller --list montre l'entrée ({listed})")

    runs.vendor.control("mode=500&path=/sv/*&ftp=no-active")
    log = runs.expect(server, "vexinstall-ftp-passif",
                      r'start "" /wait C:\Chronalis\vexinstall.exe /quiet', "Success",
                      log_line="Nouvel essai par FTP.")
    runs.check("a été placé sur le Bureau de tous les utilisateurs." in log,
               "le journal nomme le Bureau commun pour le raccourci")
    counter = runs.vendor.counter
    runs.check(counter(f"ftp RETR {PACKAGE}") == 1 and counter(f"ftp RETR {PACKAGE}.sig") == 1,
               "le paquet et sa signature viennent du serveur FTP")
    passive = counter("ftp EPSV") + counter("ftp PASV")
    active = counter("ftp EPRT") + counter("ftp PORT")
    runs.check(passive >= 2 and active == 0,
               f"en mode passif seulement (EPSV/PASV {passive}, EPRT/PORT {active})")
    marker = runs.drive_c(server) / "Chronalis" / "paquet-installe.txt"
    runs.check(marker.exists() and "complet" in marker.read_text(errors="replace"),
               "le paquet complet a été exécuté")
    public = runs.drive_c(server) / "users" / "Public" / "Desktop"
    runs.check(bool(named(public.glob("*"), SERVER_SHORTCUT)),
               f"le raccourci « {SERVER_SHORTCUT} » est sur le Bureau commun")
    runs.vendor.control("reset=1")


def proxy_script_row(runs, server):
    """Row 2b: the package through the proxy that the user's automatic configuration script
    names for its address, the script evaluated by the system for each address fetched (the
    version query goes direct)."""
    web = f"127.0.0.1:{runs.vendor.ready['http_port']}"
    proxy = Tinyproxy(runs.work)
    script = ScriptServer(
        "function FindProxyForURL(url, host) {\n"
        f'    if (shExpMatch(url, "http://{web}/sv/*"))\n'
        f'        return "PROXY 127.0.0.1:{proxy.port}";\n'
        '    return "DIRECT";\n}\n')
    try:
        runs.set_proxy_script(server, script.url)
        runs.expect(server, "vexinstall-script-proxy",
                    r'start "" /wait C:\Chronalis\vexinstall.exe /quiet', "Success",
                    log_line=f"Téléchargement terminé : {PACKAGE}")
        runs.check(script.fetched >= 1, f"le script de configuration a été lu ({script.fetched} fois)")
        requests = proxy.requests()
        runs.check(f"GET http://{web}/sv/{PACKAGE} HTTP/1.1" in requests
                   and all(f"{web}/sv/" in line for line in requests),
                   f"le paquet est passé par le proxy, la requête de version non ({requests})")
        counter = runs.vendor.counter
        runs.check(counter(f"http /sv/{PACKAGE}") >= 1 and counter(f"ftp RETR {PACKAGE}") == 0,
                   "le paquet est venu du serveur web, rien du serveur FTP")
    finally:
        runs.set_proxy_script(server, None)
        script.close()
        proxy.close()
        runs.vendor.control("reset=1")


def station_rows(runs, station, installed):
    """Rows 3 and 4: `client.exe /quiet` from the server's shared folder, then
    `/quiet /uninstall` twice."""
    # The shared installation folder is a network drive of the workstation, as in the walk.
    (Path(station["WINEPREFIX"]) / "dosdevices" / "s:").symlink_to(installed)
    system = runs.drive_c(station) / "windows" / "syswow64"
    public = runs.drive_c(station) / "users" / "Public" / "Desktop"
    own = [Path(station["HOME"]) / "Desktop"] + [
        folder / "Desktop" for folder in (runs.drive_c(station) / "users").iterdir()
        if folder.name != "Public" and not folder.is_symlink()]
    other = system / OTHER_PROGRAMS_LIBRARY
    other.write_bytes(b"une version d'un autre programme\r\n")

    def own_desktops_empty():
        return not any(link for folder in own if folder.exists() for link in folder.iterdir())

    runs.expect(station, "client", r'start "" /wait S:\client.exe /quiet', "Success")
    runs.check(bool(named(public.glob("*"), STATION_SHORTCUT)),
               f"le raccourci « {STATION_SHORTCUT} » est sur le Bureau commun "
               f"({[link.name for link in public.glob('*')]})")
    runs.check(own_desktops_empty(), "rien sur le Bureau de l'utilisateur")
    runs.check(all((system / name).exists() and filecmp.cmp(system / name, installed / "dll" / name,
                                                            shallow=False) for name in LIBRARIES),
               "les bibliothèques du partage sont dans le dossier système (SysWOW64)")
    counts = runs.shared_dlls(station)
    expected = {f"c:\\windows\\syswow64\\{name}": 2 if name == OTHER_PROGRAMS_LIBRARY else 1
                for name in LIBRARIES}
    runs.check(counts == expected,
               f"SharedDLLs compte chaque bibliothèque, deux fois celle qui était là ({counts})")

    runs.expect(station, "client-desinstallation",
                      r'start "" /wait S:\client.exe /quiet /uninstall', "Success",
                      log_line="Raccourci supprimé : C:\\users\\Public\\Desktop\\"
                               + STATION_SHORTCUT[:-4] + ".LNK")
    runs.check(not named(public.glob("*"), STATION_SHORTCUT) and own_desktops_empty(),
               "le raccourci a disparu, d'aucun Bureau ne reste rien")
    gone = [name for name in LIBRARIES if not (system / name).exists()]
    runs.check(gone == [name for name in LIBRARIES if name != OTHER_PROGRAMS_LIBRARY],
               f"les bibliothèques tombées à zéro sont supprimées, {OTHER_PROGRAMS_LIBRARY} reste "
               f"(supprimées : {gone})")
    counts = runs.shared_dlls(station)
    runs.check(counts == {f"c:\\windows\\syswow64\\{OTHER_PROGRAMS_LIBRARY}": 1},
               f"SharedDLLs ne garde que {OTHER_PROGRAMS_LIBRARY}, compté une fois ({counts})")
    kept = os.stat(other).st_mtime_ns if other.exists() else None

    runs.expect(station, "client-desinstallation-encore",
                r'start "" /wait S:\client.exe /quiet /uninstall', "Success")
    runs.check(runs.shared_dlls(station) == counts and other.exists()
               and os.stat(other).st_mtime_ns == kept
               and not named(public.glob("*"), STATION_SHORTCUT),
               "une seconde désinstallation ne change rien")


class HeldLock:
    """The workstation's machine-wide lock, held by the platform's test helper under Wine, as
    another run of the client holds it."""

    def __init__(self, runs, env):
        self.process = subprocess.Popen(
            ["wine", runs.args.helper, "hold-lock", "client-poste"], env=runs.x.env(env),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([self.process.stdout], [], [], 120)
        line = self.process.stdout.readline() if ready else b""
        if line.strip() != b"held":
            self.close()
            raise DriverError(f"the helper did not say it held the lock ({line!r})")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def outcome_rows(runs, server, station, installed):
    """Row 5: one documented outcome a row, each brought about as a deployment meets it."""
    c_station = runs.drive_c(station)
    for folder, descriptor in (("vide", None), ("sansclient", "22;1;3.0;SNT;Sans client;\r\n")):
        (c_station / folder / "dll").mkdir(parents=True)
        shutil.copy2(installed / "client.exe", c_station / folder / "client.exe")
        shutil.copy2(installed / "dll" / "vexcore.dll", c_station / folder / "dll")
        if descriptor:
            (c_station / folder / "_logver.lic").write_bytes(descriptor.encode("ascii"))
    c_server = runs.drive_c(server)
    (c_server / "cd").mkdir()
    for name in ("vexinstall.exe", "vexinstall.ini", "_logver.lic", "wssntconfig.ini"):
        shutil.copy2(installed / name, c_server / "cd" / name)
    shutil.copy2(runs.args.demo_package, c_server / "cd" / PACKAGE)  # without its signature
    published = Path(runs.vendor.ready["packages"]) / PACKAGE
    centre = r'start "" /wait C:\Chronalis\vexinstall.exe /quiet'

    def both_transports_down():
        runs.vendor.control("mode=500&path=/sv/*&ftp=wrong-password")

    def not_published():
        runs.vendor.control("mode=404&path=/sv/*")
        published.rename(published.with_suffix(".retire"))

    def published_again():
        published.with_suffix(".retire").rename(published)

    # (name, machine, setup, command, variables, status, log line, undo)
    rows = [
        ("poste-sans-descripteur", station, None, r'start "" /wait C:\vide\client.exe /quiet', (),
         "SourceAbsent", "Fichier de configuration réseau non trouvé", None),
        ("poste-option-inconnue", station, None, r'start "" /wait S:\client.exe /quiet /silencieux',
         (), "BadCommandLine", "Option inconnue : « /silencieux »", None),
        ("poste-deja-en-cours", station, "lock", r'start "" /wait S:\client.exe /quiet',
         (("VEXCD_ATTENTE_POSTE", "1"),), "AnotherRunInProgress",
         "Une autre installation de ce poste est en cours", None),
        ("poste-rien-a-deployer", station, None, r'start "" /wait C:\sansclient\client.exe /quiet',
         (), "NothingToDeploy", "aucun programme pour les postes clients", None),
        ("serveur-coordonnees-absentes", server, None,
         INSTALL.replace("coordonnees.ini", "absent.ini").replace("Chronalis", "Autre"), (),
         "InputRefused", "ne peut pas être lu", None),
        ("centre-serveurs-injoignables", server, both_transports_down, centre, (), "RetryLater",
         "Le téléchargement sera à reprendre plus tard.", None),
        ("centre-paquet-retire", server, not_published, centre, (), "ManualProcedureNeeded",
         "Procédure manuelle nécessaire", published_again),
        ("centre-cd-sans-signature", server, None, r'start "" /wait C:\cd\vexinstall.exe /quiet cd',
         (), "SignatureRefused", "Réponse automatique : Non", None),
    ]
    for name, env, setup, command, variables, status, line, undo in rows:
        held = None
        try:
            if setup == "lock":
                held = HeldLock(runs, env)
            elif setup:
                setup()
            runs.expect(env, name, command, status, variables, line)
        finally:
            if held:
                held.close()
            if undo:
                undo()
            runs.vendor.control("reset=1")
    runs.check(not (c_server / "Autre").exists() and not (c_server / "cd" / "paquet-installe.txt").exists(),
               "les refus n'ont rien installé")


def server_uninstall(runs, server):
    """Row 6: the entry's QuietUninstallString run as written, as a deployment tool runs it."""
    entry = runs.registry_values(server, ENTRY_KEY, view=32) or {}
    quiet = entry.get("QuietUninstallString", (None, ""))[1]
    if not runs.check(bool(quiet), "l'entrée a sa QuietUninstallString"):
        return
    runs.expect(server, "desinstallation-serveur", quiet, "Success")
    # Without /log=, the log beside the program: its last line says the run was awaited.
    log = runs.drive_c(server) / "Chronalis" / "log.conf"
    last = log.read_bytes().decode("cp1252").splitlines()[-1] if log.exists() else ""
    runs.check(last.endswith("Fin, code de sortie 0."),
               f"cmd a attendu la fin de la désinstallation ({last})")
    runs.check(runs.registry_values(server, ENTRY_KEY, view=32) is None,
               "l'entrée des programmes installés a disparu")
    runs.check(not any(line.startswith("VEXCD_CHR|") for line in runs.installed_programs(server)),
               "wine uninstaller --list ne la montre plus")
    runs.check(runs.registry_values(server, PRODUCT_KEY, view=32) is None,
               "la clé du produit a disparu")
    installed = runs.drive_c(server) / "Chronalis"
    public = runs.drive_c(server) / "users" / "Public" / "Desktop"
    runs.check(not (installed / "chrwres.exe").exists() and not named(public.glob("*"),
                                                                     SERVER_SHORTCUT),
               "le programme du logiciel et son raccourci sont supprimés")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the Windows programs")
    parser.add_argument("--demo-package", required=True, help="tests/windows demo_package.exe")
    parser.add_argument("--helper", required=True, help="the Windows platform_test_helper.exe")
    parser.add_argument("--work", default=None)
    parser.add_argument("--keep", action="store_true", help="keep the prefixes and logs")
    args = parser.parse_args(argv)
    args.bin = os.path.abspath(args.bin)
    started = time.monotonic()
    with XServer() as x:
        runs = Runs(args, x)
        try:
            server = runs.machine("serveur")
            station = runs.machine("poste")
            runs.vendor = VendorServers(runs.work, runs.work / "vendor.log", "qa71zr93")
            runs.sign_packages(server, runs.vendor.ready, args.bin, args.demo_package)
            media = runs.media(runs.vendor.ready, args.bin)
            installed = runs.drive_c(server) / "Chronalis"
            server_install(runs, server, media)
            proxy_script_row(runs, server)
            station_rows(runs, station, installed)
            outcome_rows(runs, server, station, installed)
            server_uninstall(runs, server)
        except Exception:
            runs.check(False, "les passages se sont arrêtés :\n" + traceback.format_exc())
        finally:
            runs.stop(("serveur", "poste"))
            runs.close()
    print(f"NOTE   durée : {time.monotonic() - started:.0f} s")
    return end_of_run(runs, args.keep)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
