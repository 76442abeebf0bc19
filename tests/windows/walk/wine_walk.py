#!/usr/bin/python3
"""The whole suite as a school receives it, walked under Wine: the Windows installation media
of this build, the local vendor servers on loopback, and the three programs driven from
outside through the X server (keys, clicks, window titles; tests/programs/xdriver.py), as a
user would. Two Wine prefixes stand for two machines: the server the product is installed on,
and a workstation of the school network.

    wine_walk.py --bin build/windows/bin --demo-package DEMO.EXE --shots build/windows/shots

Every page is photographed into the shots folder (pages.txt, summary.txt, index.html as the
demo's walk-through writes them); each step's traces on the machine (files, registry, shortcut,
vendor counters) are checked. Exits non-zero when a check failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(SOURCE / "tests" / "programs"))
from screens import (ACCEPT_LABEL, BOX, CENTRE, CLIENT, INSTALL_AREA, PACKAGE,  # noqa: E402
                     PYTHON, WIZARD, fill, process_status, settled, until_shown, wait_copied,
                     wait_finish_page, wizard_buttons)
from vendor_servers import VendorServers  # noqa: E402
from wine_machines import WineMachines, end_of_run  # noqa: E402
from xdriver import DriverError, XServer, wait_until  # noqa: E402

DOWNLOAD_BUTTON = (305, 186)  # "Télécharger" on the centre's full package page
PRODUCT_KEY = r"HKLM\SOFTWARE\VEXCD\CHR"
SHORTCUT = "Chronalis 14.0.lnk"              # the download centre's, on the server
STATION_SHORTCUT = "Chronalis Réseau 14.0.lnk"  # the client's, on a workstation


class Walk(WineMachines):
    def __init__(self, args, x):
        super().__init__(tempfile.mkdtemp(prefix="wine-walk-", dir=args.work), x)
        self.args = args
        self.shots = Path(args.shots)
        self.logs = self.work / "logs"
        self.logs.mkdir()
        self.failures = 0
        self.vendor = None
        self.ready = None
        self.pictures = 0

    # --- report ---

    def say(self, line):
        print(line, flush=True)
        with open(self.shots / "summary.txt", "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def check(self, ok, what):
        self.say(f"{'OK    ' if ok else 'ÉCHEC '} {what}")
        if not ok:
            self.failures += 1
        return ok

    def shot(self, name, caption):
        self.pictures += 1
        file = f"{self.pictures:02d}-{name}.png"
        try:
            self.x.screenshot(self.shots / file)
        except subprocess.SubprocessError as e:
            self.say(f"NOTE   pas d'image {file} ({e})")
            return
        with open(self.shots / "pages.txt", "a", encoding="utf-8") as f:
            f.write(f"{file}\t{caption}\n")

    def start(self, env, program, name, args=()):
        return self.x.start(["wine", str(program), *args], env=env, cwd=str(Path(program).parent),
                            log=str(self.logs / f"{name}.log"))

    # --- vendor side ---

    def start_vendor(self):
        self.vendor = VendorServers(self.work, self.logs / "vendor.log", "qa71zr93")
        self.ready = self.vendor.ready

    def packages(self, env):
        self.sign_packages(env, self.ready, self.args.bin, self.args.demo_package)

    def media(self):
        return super().media(self.ready, self.args.bin)

    def close(self):
        if self.vendor is not None:
            self.vendor.close()


def shortcut_fields(info):
    """(target, start-in folder, arguments) as lnkinfo prints them."""
    fields = {}
    for line in info.splitlines():
        label, _, value = line.strip().partition(":")
        fields[label.strip()] = value.strip()
    return (fields.get("Local path"), fields.get("Working directory"),
            fields.get("Command line arguments"))


def shown(walk, window, what):
    """Makes `window` the active one and waits until its picture settled: Wine gives the
    keyboard to its foreground window, and a picture is taken of a finished drawing."""
    window.activate()
    wait_until(window.active, 30, what=f"{what} to become the active window")
    settled(window, timeout=30, what=what)


def answer_box(walk, keys, title=BOX, besides=(), timeout=60, shot=None):
    box = walk.x.wait_window(title, exclude=besides, timeout=timeout)
    shown(walk, box, f"the box « {box.title()} »")
    if shot:
        walk.shot(*shot)
    # Wine gives keys to its foreground window, which a box shown after another box may not
    # have become yet: click on it, and press again when nothing happened.
    for attempt in range(3):
        box.activate()
        box.keys(*keys)
        try:
            walk.x.wait_gone(box, 10)
            return box
        except DriverError:
            if attempt == 2:
                raise
            walk.say(f"NOTE   la boîte « {box.title()} » n'a pas reçu {keys} : nouvel essai")


def watch_to_the_end(walk, window, name, caption, timeout=240):
    """The download centre through its job: "Télécharger" when it waits for it, each message
    box answered with OK (photographed), until it ends by itself; its last page photographed."""
    last = walk.work / "last.png"
    limit = time.monotonic() + timeout
    if window.visible():
        settled(window, timeout=30, what="the download centre's page")
        window.click(*DOWNLOAD_BUTTON)  # "Télécharger", when the centre waits for it
    while window.visible() and time.monotonic() < limit:
        boxes = [w for w in walk.x.windows(CENTRE) if w != window]
        if boxes:
            box = boxes[0]
            shown(walk, box, "the download centre's message")
            walk.shot(name + "-message", "Le message du centre de téléchargement")
            # As answer_box: a key sent before Wine made the box its foreground window is
            # lost, so the key is given again when the box stays.
            for attempt in range(3):
                box.activate()
                box.keys("Return")
                try:
                    walk.x.wait_gone(box, 10)
                    break
                except DriverError:
                    if attempt == 2:
                        raise
                    walk.say(f"NOTE   la boîte « {box.title()} » n'a pas reçu Return : "
                             "nouvel essai")
            continue
        try:
            walk.x.screenshot(walk.work / "next.png")
        except subprocess.SubprocessError:
            continue
        if not window.visible():
            break
        os.replace(walk.work / "next.png", last)
    walk.check(not window.visible(), f"{caption.split(' :')[0]} : le centre se termine de lui-même")
    if last.exists():
        walk.pictures += 1
        file = f"{walk.pictures:02d}-{name}.png"
        shutil.move(last, walk.shots / file)
        with open(walk.shots / "pages.txt", "a", encoding="utf-8") as f:
            f.write(f"{file}\t{caption}\n")


def expect_exit(walk, program, status, what, timeout=60):
    got = program.wait(timeout)
    walk.check(got == process_status(status),
               f"{what} : fin avec le statut {status} ({process_status(status)}, obtenu {got})")
    if got is None:
        program.stop()


def install_step(walk, server, media):
    walk.say("--- 1. Installation depuis le média (install.exe) ---")
    x = walk.x
    installed = walk.drive_c(server) / "Chronalis"
    install = walk.start(server, media / "install.exe", "install")
    main = x.wait_window(BOX, timeout=120)
    settled(main, timeout=30, what="install's main window")
    walk.shot("install-accueil", "install.exe démarré depuis le média : la fenêtre principale")
    main.click(*INSTALL_AREA)
    wizard = x.wait_window(WIZARD, timeout=30)
    settled(wizard, timeout=30, what="the conditions page")
    walk.shot("assistant-conditions", "L'assistant : les conditions générales")
    until_shown(wizard, lambda: wizard.click(*ACCEPT_LABEL), what="the conditions accepted")
    walk.shot("assistant-conditions-acceptees", "Conditions acceptées")
    buttons = wizard_buttons(x, wizard)
    wizard.activate()   # Wine gives keys to its foreground window only
    until_shown(wizard, lambda: wizard.keys("Return"), what="the folder page")
    walk.shot("assistant-dossier", "Le dossier d'installation proposé : C:\\Chronalis")
    until_shown(wizard, lambda: wizard.keys("Return"), what="the details page")
    for field, text in (("edNom", "Lycee Sud Ouest"), ("edAdr", "3 rue des Ecoles"),
                        ("edCdPost", "69003"), ("edVille", "Lyon")):
        fill(wizard, field, text)
    walk.shot("assistant-coordonnees", "Les coordonnées de l'établissement")
    wizard.keys("Return")
    answer_box(walk, ["o"], besides=[main],
               shot=("assistant-confirmation", "La confirmation des coordonnées"))
    wait_copied(installed / "vexinstall.exe", media / "commun" / "vexinstall.exe", 120,
                "the copy")
    wait_finish_page(x, wizard, buttons, 120)
    wizard.activate()
    walk.shot("assistant-fin", "La copie terminée : la page de fin propose « Télécharger »")
    walk.check((installed / "vexinstall.exe").exists() and (installed / "_logver.lic").exists(),
               "les fichiers du produit sont dans C:\\Chronalis")
    value = walk.registry_value(server, PRODUCT_KEY, "Emplacement", view=32)
    walk.check(value is not None and value.rstrip("\\").lower() == "c:\\chronalis",
               f"« Emplacement » dans le registre (vue 32 bits) : {value}")
    wizard.keys("Return")  # "Télécharger", the default button
    return install, installed


def centre_step(walk, server, install, installed):
    walk.say("--- 2. Le centre de téléchargement démarré par install : paquet complet par HTTP ---")
    x = walk.x
    centre = x.wait_window(CENTRE, timeout=120)
    expect_exit(walk, install, "Success", "install après « Télécharger »", timeout=30)
    settled(centre, timeout=30, what="the download centre started by install")
    walk.shot("centre-demarre-par-install",
              "Le centre de téléchargement, démarré par install depuis C:\\Chronalis : "
              "sans paramètre, il télécharge aussitôt le paquet complet")
    watch_to_the_end(walk, centre, "centre-http-fin",
                     "Paquet téléchargé par HTTP, vérifié, installé, raccourci créé : la dernière "
                     "page avant que le centre se termine")
    walk.check(walk.vendor.counter(f"http /sv/{PACKAGE}.sig") >= 1,
               f"le paquet {PACKAGE} et sa signature viennent du serveur web")
    marker = installed / "paquet-installe.txt"
    walk.check(marker.exists() and "complet" in marker.read_text(errors="replace"),
               "le paquet complet a été exécuté (sa marque est dans C:\\Chronalis)")
    links = walk.desktop_shortcuts(server)
    walk.check(any(link.name.lower() == SHORTCUT.lower() for link in links),
               f"le raccourci « {SHORTCUT} » est sur le bureau ({[link.name for link in links]})")
    for link in links:
        fields = shortcut_fields(walk.lnkinfo(link))
        walk.check(fields[:2] == ("C:\\Chronalis\\chrwres.exe", "C:\\Chronalis\\"),
                   f"lnkinfo lit le raccourci {link.name} : C:\\Chronalis\\chrwres.exe, démarrer "
                   f"dans C:\\Chronalis ({fields})")


def ftp_step(walk, server, installed):
    walk.say("--- 3. HTTP en panne : le même paquet par FTP (TLS explicite) ---")
    x = walk.x
    walk.vendor.control("mode=500&path=/sv/*")
    for left in ("paquet-installe.txt", PACKAGE, PACKAGE + ".sig"):
        (installed / left).unlink(missing_ok=True)
    centre_program = walk.start(server, installed / "vexinstall.exe", "vexinstall-ftp")
    centre = x.wait_window(CENTRE, timeout=120)
    settled(centre, timeout=30, what="the download centre")
    walk.shot("centre-ftp", "Le centre de téléchargement, le serveur web en panne")
    watch_to_the_end(walk, centre, "centre-ftp-fin",
                     "Paquet téléchargé par FTP avec TLS explicite, vérifié, installé : la "
                     "dernière page avant que le centre se termine")
    expect_exit(walk, centre_program, "Success", "le centre après l'installation par FTP")
    walk.check(walk.vendor.counter(f"ftp RETR {PACKAGE}.sig") >= 1,
               f"le paquet {PACKAGE} et sa signature viennent du serveur FTP")
    walk.check((installed / "paquet-installe.txt").exists(),
               "le paquet venu par FTP a été exécuté")
    walk.vendor.control("reset=1")


def client_step(walk, installed):
    walk.say("--- 4. client.exe sur un poste du réseau (un second préfixe Wine) ---")
    x = walk.x
    station = walk.machine("poste")
    client_exe = installed / "client.exe"
    walk.check(client_exe.exists(), "client.exe est dans le dossier d'installation du serveur")
    # The server's installation folder, shared, is a network drive of the workstation, as in a
    # school. (Wine's Z:, its whole file system, has no volume a shortcut could name.)
    (Path(station["WINEPREFIX"]) / "dosdevices" / "s:").symlink_to(installed)
    client = walk.x.start(["wine", "S:\\client.exe"], env=station, cwd=str(installed),
                          log=str(walk.logs / "client.log"))
    try:
        window = x.wait_window(CLIENT, timeout=180)
    except DriverError:
        raise DriverError(f"no client window; client.exe {'runs' if client.running() else 'ended with ' + str(client.wait(0))}; "
                          f"windows: {[w.title() for w in x.windows()]}") from None
    settled(window, timeout=30, what="the client's window")
    walk.shot("client-accueil", "client.exe lancé depuis le dossier partagé du serveur")
    window.keys("alt+i")
    system = walk.drive_c(station) / "windows" / "syswow64"
    wait_copied(system / "vexcore.dll", installed / "dll" / "vexcore.dll", 120,
                "the libraries' copy")
    # The shortcut comes last, then the end page.
    wait_until(lambda: any(link.name.lower() == STATION_SHORTCUT.lower()
                           for link in walk.desktop_shortcuts(station)), 60,
               what=f"the shortcut « {STATION_SHORTCUT} » on the workstation's desktop")
    settled(window, timeout=30, what="the client's end page")
    walk.shot("client-fin", "Le poste est installé : la page de fin")
    window.keys("alt+t")
    expect_exit(walk, client, "Success", "client après l'installation du poste")
    walk.check(all((system / name).exists() for name in ("vexcore.dll", "libeay32.dll")),
               "les bibliothèques sont copiées dans le dossier système 32 bits du poste")
    links = walk.desktop_shortcuts(station)
    walk.check(any(link.name.lower() == STATION_SHORTCUT.lower() for link in links),
               f"le raccourci « {STATION_SHORTCUT} » est sur le bureau du poste "
               f"({[link.name for link in links]})")
    for link in links:
        info = walk.lnkinfo(link)
        walk.check(shortcut_fields(info) == ("S:\\chrwres.exe", "S:\\", '"S:\\"'),
                   f"lnkinfo lit le raccourci {link.name} : chrwres.exe, démarrer dans et "
                   f"argument le dossier partagé ({shortcut_fields(info)})")


def uninstall_step(walk, server, installed, media):
    walk.say("--- 5. Désinstallation ---")
    x = walk.x
    # The product's full package puts the installer beside the product; the demonstration one
    # does not: the media's is copied there.
    shutil.copy2(media / "install.exe", installed / "install.exe")
    uninstall = walk.start(server, installed / "install.exe", "desinstallation")
    main = x.wait_window(BOX, timeout=120)
    settled(main, timeout=30, what="the uninstallation page")
    walk.shot("desinstallation", "install.exe depuis C:\\Chronalis : la désinstallation")
    main.activate()
    main.keys("alt+d")
    answer_box(walk, ["o"], besides=[main],
               shot=("desinstallation-confirmation", "La confirmation de la désinstallation"))
    answer_box(walk, ["Return"], besides=[main],
               shot=("desinstallation-fin", "La désinstallation terminée"))
    expect_exit(walk, uninstall, "Success", "la désinstallation")
    walk.check(walk.registry_values(server, PRODUCT_KEY, view=32) is None, "la clé du produit a disparu du registre")
    walk.check(not any(link.name.lower() == SHORTCUT.lower()
                       for link in walk.desktop_shortcuts(server)),
               "le raccourci a disparu du bureau")
    walk.check(not (installed / "chrwres.exe").exists(),
               "l'exécutable du produit a été supprimé de C:\\Chronalis")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the Windows programs")
    parser.add_argument("--demo-package", required=True, help="tests/windows demo_package.exe")
    parser.add_argument("--shots", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--keep", action="store_true", help="keep the prefixes and logs")
    args = parser.parse_args(argv)
    args.bin = os.path.abspath(args.bin)
    shots = Path(args.shots)
    if shots.exists():
        shutil.rmtree(shots)
    shots.mkdir(parents=True)
    with XServer(window_manager=True, size=(1024, 768)) as x:
        walk = Walk(args, x)
        started = time.monotonic()
        try:
            server = walk.machine("serveur")
            walk.start_vendor()
            walk.packages(server)
            media = walk.media()
            install, installed = install_step(walk, server, media)
            centre_step(walk, server, install, installed)
            ftp_step(walk, server, installed)
            client_step(walk, installed)
            uninstall_step(walk, server, installed, media)
        except Exception:
            walk.check(False, "la promenade s'est arrêtée :\n" + traceback.format_exc())
            walk.shot("arret", "L'écran quand la promenade s'est arrêtée")
        finally:
            for program in x.programs:
                program.stop()
            walk.stop(("serveur", "poste"))
            walk.close()
        walk.say(f"NOTE   durée de la promenade : {time.monotonic() - started:.0f} s")
    subprocess.run([PYTHON, str(SOURCE / "scripts/walkthrough_index.py"), str(shots)], check=False)
    return end_of_run(walk, args.keep)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
