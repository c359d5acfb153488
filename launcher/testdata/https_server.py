#!/usr/bin/env python3
"""A small HTTPS server for the launcher's tests, bound to 127.0.0.1 only.

Serves the files under --root (404 for anything else), logs every request as one JSON line in
--log, and prints its port on the first line of standard output once it listens. Each request
re-reads <root>/.server.json, so a test can change the behaviour while the server runs:
  {"chunked": true}       answer files without a length, in chunks
  {"delay_ms": 500}       wait before answering
  {"rate": 100000}        send at most this many bytes a second
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    args = ap.parse_args()
    lock = threading.Lock()

    def config():
        try:
            with open(os.path.join(args.root, ".server.json"), "rb") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def record(self, body):
            entry = {"method": self.command, "path": self.path,
                     "headers": [[k, v] for k, v in self.headers.items()],
                     "body": body.decode("latin-1")}
            with lock, open(args.log, "a") as f:
                f.write(json.dumps(entry, sort_keys=True) + "\n")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            self.record(body)
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            self.record(b"")
            cfg = config()
            time.sleep(cfg.get("delay_ms", 0) / 1000.0)
            rel = self.path.split("?", 1)[0].lstrip("/")
            path = os.path.normpath(os.path.join(args.root, rel))
            if not path.startswith(os.path.abspath(args.root) + os.sep) or not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            chunked = cfg.get("chunked", False)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            rate = cfg.get("rate", 0)
            step = 1000 if chunked else 65536
            if rate:
                step = max(1, min(step, rate // 10))
            try:
                for i in range(0, len(data), step):
                    piece = data[i:i + step]
                    if chunked:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    else:
                        self.wfile.write(piece)
                    if rate:
                        time.sleep(len(piece) / rate)
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
