#!/usr/bin/python3
"""The download centre and the client as shipped, from outside: the "cd" mode that installs a
package lying beside the centre, a refused package that leaves it usable, the client on a
workstation for the network edition and for a folder without a program for the workstations,
and the exit status of each way out.

    centre_client_test.py --bin DIR --source DIR --wm none|openbox --work DIR WALK

WALK: centre-cd, centre-refused, client-network, client-no-program, client-no-descriptor.
Prints one line per check ("OK", "ÉCHEC") and exits non-zero when a check failed.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programs_test import run  # noqa: E402
from screens import CENTRE, CLIENT, PACKAGE, PYTHON  # noqa: E402


def product_folder(suite, ready, media):
    """The network edition installed on the server, its signed full package beside the centre."""
    folder = suite.root / "srv" / "Chronalis"
    shutil.copytree(media / "ishield" / "CHRr" / "22", folder)
    shutil.copy2(media / "commun" / "vexinstall.exe", folder / "vexinstall.exe")
    shutil.copy2(media / "commun" / "vexinstall.ini", folder / "vexinstall.ini")
    subprocess.run(
        [PYTHON, str(Path(suite.args.source) / "tests/fixtures/make_media.py"), "packages",
         "--out", str(folder), "--vexsign", str(Path(suite.args.bin) / "vexsign"),
         "--key", ready["signing_private_key"]],
        check=True, stdout=subprocess.DEVNULL)
    return folder


def start_centre(suite, folder, parameter):
    centre = suite.x.start([str(folder / "vexinstall.exe"), parameter], env=suite.env(),
                           cwd=str(folder), log=str(suite.logs / "vexinstall.log"))
    suite.started.append(centre.pid)
    return centre


def answer(suite, pid, owner, keys, what):
    """The next box of `pid`: owned by `owner`, answered with `keys`; returns its title."""
    box = suite.x.wait_window(None, pid=pid, exclude=[owner], timeout=60)
    suite.checks.check(box.transient_for() == owner, f"{what} : la boîte appartient à sa fenêtre")
    box.activate()
    box.keys(*keys)
    suite.x.wait_gone(box, 60)


def centre_cd(suite):
    c = suite.checks
    ready = suite.start_vendor()
    folder = product_folder(suite, ready, suite.make_media(ready))
    centre = start_centre(suite, folder, "cd")
    window = suite.x.wait_window(CENTRE, pid=centre.pid, timeout=60)
    answer(suite, centre.pid, window, ["Return"], "cd : « Félicitations »")
    suite.expect_exit(centre, "Success", "cd : paquet présent et signé installé", timeout=60)
    c.check((folder / "paquet-installe.txt").exists(), "cd : le paquet a tourné")
    c.check((suite.root / "Desktop" / "Chronalis 14.0.LNK").exists(),
            "cd : le raccourci « Chronalis 14.0 » est sur le Bureau")


def centre_refused(suite):
    c = suite.checks
    ready = suite.start_vendor()
    folder = product_folder(suite, ready, suite.make_media(ready))
    with open(folder / PACKAGE, "a") as package:
        package.write("# changé après la signature\n")
    centre = start_centre(suite, folder, "cd")
    window = suite.x.wait_window(CENTRE, pid=centre.pid, timeout=60)
    answer(suite, centre.pid, window, ["Return"], "cd refusé : signature fausse")
    suite.still_running(centre, "cd refusé : la fenêtre reste")
    c.check(not (folder / "paquet-installe.txt").exists(), "cd refusé : le paquet n'a pas tourné")
    window.close()
    suite.expect_exit(centre, "SignatureRefused", "cd refusé puis fenêtre fermée")


def shared_folder(suite, descriptor=None):
    ready = suite.start_vendor()
    media = suite.make_media(ready)
    shared = suite.root / "srv" / "Chronalis"
    shutil.copytree(media / "ishield" / "CHRr" / "22", shared)
    shutil.copytree(media / "commun" / "DX", shared / "dll")
    shutil.copy2(media / "ishield" / "client" / "client", shared / "client")
    if descriptor is None:
        (shared / "_logver.lic").unlink()
    elif descriptor:
        (shared / "_logver.lic").write_text(descriptor)
    return shared


def run_client(suite, shared, title, warning):
    """Installs the workstation through the window; returns the program and its Desktop."""
    station = suite.machine("poste")
    client = suite.start(shared / "client", root=station)
    window = suite.x.wait_window(CLIENT, pid=client.pid, timeout=60)
    suite.checks.check(window.title() == title, f"client : titre « {window.title()} »")
    window.activate()
    window.keys("alt+i")
    if warning:
        answer(suite, client.pid, window, ["Return"], "client : aucun programme pour les postes")
    window.activate()
    window.keys("alt+t")
    return client, station / "Desktop"


def client_network(suite):
    shared = shared_folder(suite, "")
    client, desktop = run_client(
        suite, shared, "Chronalis Réseau - Assistant installation client réseau", False)
    suite.expect_exit(client, "Success", "client de l'édition réseau terminé")
    suite.checks.check(sorted(os.listdir(desktop)) == ["Chronalis Réseau 14.0.LNK"],
                       f"client : le raccourci du poste ({sorted(os.listdir(desktop))})")


def client_no_program(suite):
    shared = shared_folder(suite, "12;8;3.0;PLF;Planifia;\r\n")
    client, desktop = run_client(
        suite, shared, "??? - Assistant installation client réseau", True)
    suite.expect_exit(client, "NothingToDeploy", "client sans programme pour les postes")
    suite.checks.check(os.listdir(desktop) == [], "client : aucun raccourci vers rien")


def client_no_descriptor(suite):
    shared = shared_folder(suite, None)
    station = suite.machine("poste")
    client = suite.start(shared / "client", root=station)
    box = suite.x.wait_window(None, pid=client.pid, timeout=60)
    box.activate()
    box.keys("Return")
    suite.expect_exit(client, "SourceAbsent", "client sans « _logver.lic »")


WALKS = {"centre-cd": centre_cd, "centre-refused": centre_refused,
         "client-network": client_network, "client-no-program": client_no_program,
         "client-no-descriptor": client_no_descriptor}


def main(argv):
    return run(argv, WALKS, __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
