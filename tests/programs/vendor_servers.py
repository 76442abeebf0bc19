"""The vendor's servers on loopback (tests/fixtures/vendor_server.py) for the walks that drive
the shipped programs: version 14.0.3 published, steered through the web server's control page,
stopped when the walk closes them."""

import json
import subprocess
import urllib.request
from pathlib import Path

PYTHON = "/usr/bin/python3"
SERVER = Path(__file__).resolve().parents[1] / "fixtures" / "vendor_server.py"
PUBLISHED = ('<?xml version="1.0" encoding="utf-8"?><reponse><version>14.0.3</version>'
             '<date>02/09/2024</date><dateversion>09/09/2024</dateversion></reponse>')


class VendorServers:
    def __init__(self, work, log, ftp_password):
        """Starts them with their state under `work`; `ready` is what they announce (ports,
        CA, signing keys, packages folder)."""
        scenario = Path(work) / "scenario.json"
        scenario.write_text(json.dumps({"versions": {"*": PUBLISHED}}))
        self.process = subprocess.Popen(
            [PYTHON, str(SERVER), "--state", str(Path(work) / "vendor"),
             "--ftp-password", ftp_password, "--scenario", str(scenario), "--watch-stdin",
             "--log", str(log)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("READY "):
            self.close()
            raise RuntimeError("the vendor test server did not start: " + line)
        self.ready = json.loads(line[len("READY "):])

    @property
    def pid(self):
        return self.process.pid

    def control(self, query):
        with urllib.request.urlopen(
                f"http://127.0.0.1:{self.ready['http_port']}/__control?{query}") as answer:
            return answer.read().decode()

    def counter(self, name):
        """How many times the servers answered `name` ("http /sv/x.exe", "ftp RETR x.exe")."""
        return json.loads(self.control("state=1"))["stats"].get(name, 0)

    def close(self):
        # The server ends when its standard input closes.
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
