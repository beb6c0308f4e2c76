#!/usr/bin/python3
"""Test web server for the download tests: HTTPS (or plain HTTP) on 127.0.0.1 on a free port.

Prints "PORT <n>" once it listens. Serves files below --root under /files/ (and /auth/files/,
which needs Basic authorization when --auth is given), plus a few misbehaving paths:
  /slow/<chunks>      <chunks> blocks of 16 KiB, one every 100 ms
  /chunked/<bytes>    chunked transfer encoding, no length announced
  /cut/<bytes>        announces twice <bytes> and closes after <bytes>
  /overlong/<announced>/<bytes>  announces <announced> bytes beside a chunked body of <bytes>
  /hang               accepts and never answers
  /redirect?to=<url>  302 to <url>
  /status/<code>/<name>  answers <code> with the file <name> below --root as its body
  /trickle/<bytes>    <bytes> bytes, one every 0.5 s
Each request appends one JSON line to --log: path and the Authorization header (or null).
"""
import argparse
import base64
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

args = None
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *a):
        pass

    def record(self):
        if args.log:
            with log_lock, open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"path": self.path, "auth": self.headers.get("Authorization")}) + "\n")

    def send_body(self, status, body, ctype="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_chunked(self, size, fill, announced=None):
        """A chunked body of size bytes, with a Content-Length beside it when announced is given."""
        self.send_response(200)
        if announced is not None:
            self.send_header("Content-Length", str(announced))
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        left = size
        while left > 0:
            n = min(left, 5000)
            self.wfile.write(b"%x\r\n" % n + fill * n + b"\r\n")
            left -= n
        self.wfile.write(b"0\r\n\r\n")

    def do_GET(self):
        self.record()
        url = urlsplit(self.path)
        path = url.path
        if path.startswith("/auth/"):
            if args.auth:
                expected = "Basic " + base64.b64encode(args.auth.encode()).decode()
                if self.headers.get("Authorization") != expected:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="zeq"')
                    self.send_header("Content-Length", "12")
                    self.end_headers()
                    self.wfile.write(b"unauthorized")
                    return
            path = path[len("/auth"):]
        if path.startswith("/files/"):
            name = os.path.normpath(path[len("/files/"):])
            full = os.path.join(args.root, name)
            if name.startswith("..") or not os.path.isfile(full):
                self.send_body(404, b"not found", "text/plain")
                return
            with open(full, "rb") as f:
                self.send_body(200, f.read())
            return
        if path.startswith("/slow/"):
            chunks = int(path[len("/slow/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(chunks * 16384))
            self.end_headers()
            for _ in range(chunks):
                self.wfile.write(b"s" * 16384)
                self.wfile.flush()
                time.sleep(0.1)
            return
        if path.startswith("/chunked/"):
            self.send_chunked(int(path[len("/chunked/"):]), b"c")
            return
        if path.startswith("/cut/"):
            size = int(path[len("/cut/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(size * 2))
            self.end_headers()
            self.wfile.write(b"x" * size)
            self.wfile.flush()
            self.close_connection = True
            return
        if path.startswith("/overlong/"):
            announced, size = (int(v) for v in path[len("/overlong/"):].split("/", 1))
            self.send_chunked(size, b"o", announced)
            return
        if path.startswith("/status/"):
            code, name = path[len("/status/"):].split("/", 1)
            full = os.path.join(args.root, os.path.normpath(name))
            body = b""
            if not name.startswith("..") and os.path.isfile(full):
                with open(full, "rb") as f:
                    body = f.read()
            if code in ("204", "304"):  # answers without a body
                self.send_response(int(code))
                self.end_headers()
                return
            self.send_body(int(code), body)
            return
        if path.startswith("/trickle/"):
            size = int(path[len("/trickle/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            for _ in range(size):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(0.5)
            return
        if path == "/hang":
            time.sleep(60)
            return
        if path == "/redirect":
            to = parse_qs(url.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", to)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_body(404, b"not found", "text/plain")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a bad client blocks no one.
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth")
    p.add_argument("--log")
    a = p.parse_args()
    args = a
    server = Server(("127.0.0.1", 0), Handler)
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)
        server.context = ctx
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
