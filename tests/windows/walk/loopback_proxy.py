"""A proxy on loopback (tinyproxy, as tests/support/proxy_server.cpp starts it) and a web
server handing out one automatic proxy configuration script, for the runs under Wine that go
through the system's proxy."""

import http.server
import re
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

from xdriver import DriverError

HOST = "127.0.0.1"


def free_port():
    with socket.socket() as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def accepts_connections(port):
    try:
        with socket.create_connection((HOST, port), timeout=1):
            return True
    except OSError:
        return False


class Tinyproxy:
    """tinyproxy on a free loopback port, logging each request it forwards."""

    def __init__(self, work):
        self.folder = Path(tempfile.mkdtemp(prefix="proxy-", dir=work))
        self.log = self.folder / "proxy.log"
        self.process = None
        failure = ""
        # A port found free may be taken before the proxy binds it: try again with others.
        for _ in range(3):
            failure = self._start()
            if not failure:
                return
        raise DriverError(f"tinyproxy did not start: {failure}")

    def _start(self):
        self.port = free_port()
        config = self.folder / "proxy.conf"
        config.write_text(f"Port {self.port}\nListen {HOST}\nAllow {HOST}\nTimeout 30\n"
                          f"MaxClients 20\nLogLevel Info\nLogFile \"{self.log}\"\n")
        output = self.folder / "output.txt"
        with open(output, "ab") as sink:
            self.process = subprocess.Popen(["tinyproxy", "-d", "-c", str(config)],
                                            stdin=subprocess.DEVNULL, stdout=sink, stderr=sink)
        deadline = time.monotonic() + 10
        while not accepts_connections(self.port):
            if self.process.poll() is not None:
                return f"it ended at start: {output.read_text(errors='replace')}"
            if time.monotonic() > deadline:
                self.close()
                return f"port {self.port} not listened on within 10 s"
            time.sleep(0.02)
        return ""

    def requests(self):
        """The request lines it forwarded ("GET http://... HTTP/1.1", "CONNECT host:port ...")."""
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        return re.findall(r"\]: Request \(file descriptor \d+\): (.*)", text)

    def close(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class ScriptServer:
    """A web server on a free loopback port answering every GET with `script`, as an
    automatic proxy configuration script; `fetched` counts the answers."""

    def __init__(self, script):
        owner = self
        self.fetched = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = script.encode("ascii")
                self.send_response(200)
                self.send_header("Content-Type", "application/x-ns-proxy-autoconfig")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                owner.fetched += 1

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((HOST, 0), Handler)
        self.url = f"http://{HOST}:{self.server.server_address[1]}/proxy.pac"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
