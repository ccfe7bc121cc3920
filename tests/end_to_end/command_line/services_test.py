#!/usr/bin/env python3
"""Updates, crash reports and the review reminder in the real program. Usage: services_test.py TIDWEN
TIDWEN is built with the public key of SEED; this test serves its feed over HTTPS."""
import base64
import http.server
import json
import re
import signal
import ssl
import subprocess
import threading
from pathlib import Path

import terminal
from terminal import VolumeTest

# The first test key of RFC 8032. As DER, an Ed25519 private key is these bytes followed by its seed.
SEED = bytes.fromhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
DER_PREFIX = bytes.fromhex("302e020100300506032b657004220420")
SIGN = Path(__file__).resolve().parents[3] / "script/sign-feed"
RELEASE = {"version": "99.0", "date": "2026-11-14T17:26:00Z", "url": "https://example.com/99", "notes": "Faster.\n\x1b[2J",
           "minimumSystem": {"macOS": "11", "Linux": "3"}}


class Handler(http.server.BaseHTTPRequestHandler):
    """Serves `files` and records the headers of each request."""
    files, redirects, seen = {}, {}, []

    def do_GET(self):
        self.seen.append(dict(self.headers))
        moved = self.redirects.get(self.path)
        self.send_response(302 if moved else 200 if self.path in self.files else 404)
        self.send_header("Location" if moved else "Set-Cookie", moved or "visitor=7")
        self.end_headers()
        try:
            self.wfile.write(self.files.get(self.path, b""))
        except OSError:  # the client closed the connection after too many bytes
            pass

    def log_message(self, *_):
        pass


class Services(VolumeTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.key, certificate, secret = (cls.base / name for name in ("key.pem", "certificate.pem", "secret.pem"))
        pem = base64.encodebytes(DER_PREFIX + SEED).decode()
        cls.key.write_text(f"-----BEGIN PRIVATE KEY-----\n{pem}-----END PRIVATE KEY-----\n")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", secret, "-out", certificate, "-days", "30", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        cls.environment["SSL_CERT_FILE"] = str(certificate)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, secret)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        cls.host = f"127.0.0.1:{server.server_port}"
        threading.Thread(target=server.serve_forever, daemon=True).start()

    def publish(self, **changes):
        feed = self.base / "feed.json"
        feed.write_text(json.dumps({"application": "com.corvella.tidwen", "releases": [RELEASE | changes]}))
        subprocess.run([SIGN, self.key, feed], check=True)
        Handler.files = {"/feed.json": feed.read_bytes(), "/feed.json.sig": Path(f"{feed}.sig").read_bytes()}
        Handler.seen.clear()

    def set(self, name, value):
        self.call("settings", "set", name, value, volume=False)

    def test_updates_are_told_of_once_switched_on(self):
        self.publish()
        self.refuse("settings", "set", "updateFeed", f"http://{self.host}/feed.json", saying="https", volume=False)
        self.set("updateFeed", f"https://{self.host}/feed.json")
        self.refuse("updates", saying="checksForUpdates", volume=False)
        self.assertEqual(Handler.seen, [], "nobody was asked")
        self.set("checksForUpdates", "true")
        told = self.call("updates", volume=False).output
        self.assertIn("99.0", told)
        self.assertIn("https://example.com/99", told)
        self.assertNotIn("\x1b", told)
        self.assertEqual(Handler.seen, [{"Host": self.host, "User-Agent": "Tidwen", "Accept": "*/*"}] * 2)
        for changes, state in [({}, "available"), ({"version": "0.0.1"}, "upToDate"),
                               ({"minimumSystem": {"macOS": "999", "Linux": "999"}}, "needsNewerSystem")]:
            self.publish(**changes)
            self.assertEqual(self.call("updates", "--json", volume=False).json["state"], state)

    def test_what_the_server_does_wrong_is_said(self):
        self.set("checksForUpdates", "true")
        self.publish()
        sound, signature = Handler.files["/feed.json"], Handler.files["/feed.json.sig"]
        Handler.files |= {"/forged": sound.replace(b"example.com", b"exampl3.com"), "/forged.sig": signature,
                          "/huge": bytes(2 << 20), "/huge.sig": signature}
        Handler.redirects = {"/moved": "/feed.json", "/moved.sig": "/feed.json.sig", "/round.sig": "/round.sig",
                             "/down.sig": f"http://{self.host}/feed.json.sig"}
        for path, status, saying in [("/moved", 0, ""), ("/forged", 1, "not signed"), ("/huge", 1, "too large"),
                                     ("/gone", 1, "404"), ("/down", 1, 'Protocol "http"'),
                                     ("/round", 1, "redirects")]:
            self.set("updateFeed", f"https://{self.host}{path}")
            self.assertIn(saying, self.call("updates", status=status, volume=False).errors)
        # An untrusted certificate.
        self.addCleanup(self.environment.update, SSL_CERT_FILE=self.environment["SSL_CERT_FILE"])
        self.environment["SSL_CERT_FILE"] = str(self.key)
        self.set("updateFeed", f"https://{self.host}/feed.json")
        self.call("updates", status=1, volume=False)

    def test_a_crash_is_told_of_at_the_next_start(self):
        running = subprocess.Popen([terminal.PROGRAM, "--volume", self.volume, "watch"], env=self.environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        running.stderr.readline()  # it is watching
        running.send_signal(signal.SIGSEGV)
        running.communicate()
        self.assertEqual(running.returncode, -signal.SIGSEGV)
        run = self.call("settings", "list", "--json")
        self.assertIn("language", run.json)
        report = Path(re.search(r" lies in (\S+) ", run.errors).group(1)).read_text()
        self.assertIn("Command: watch\n", report)
        self.assertNotIn(str(self.base), report)
        self.assertEqual(self.call("settings", "list").errors, "", "once")

    def test_the_fifth_removal_asks_for_a_review(self):
        asked = []
        for number in range(6):
            printed = self.call_on_terminal("remove", "Kip", "--yes", answer=None)[1]
            asked.append("review helps" in printed)
            self.call("undo", "1")
            if number == 2:  # counted even if the reminder is not shown
                self.assertNotIn("review helps", self.call("remove", "Kip", "--yes", "--json").errors)
                self.call("undo", "1")
        self.assertEqual(asked, [False, False, False, True, False, False])


if __name__ == "__main__":
    terminal.main()
