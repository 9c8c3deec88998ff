"""A loopback server of content bundles for the remote bundle provider's tests.

  GET /<path>           the file <root>/<path>, whatever the host name
  POST /_faults         JSON {"<host>": {"mode": M, "count": n}}: the next n requests (all, when
                        n is left out) whose Host header names <host> (without the port) fail
                        by M: "500" (status 500), "cut" (half the body, then the connection
                        closes), "badcrc" (the body with its last byte changed) or "stall" (no
                        answer until the client gives up); replaces every earlier fault
  GET /_hits            JSON list of {"host", "path"} of every bundle request so far

Test hosts are names under "localhost" (e.g. cdn.localhost and its backup cdn-bck.localhost),
which resolve to 127.0.0.1, so one server stands for a primary host and its backup.
"""

import http.server
import json
import os
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True
import serving  # noqa: E402

lock = threading.Lock()
faults = {}
hits = []


def take_fault(host):
    with lock:
        fault = faults.get(host)
        if not fault:
            return None
        if "count" in fault:
            fault["count"] -= 1
            if fault["count"] <= 0:
                del faults[host]
        return fault["mode"]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *_):
        pass

    def send(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path != "/_faults":
            return self.send(404, b"no such path", "text/plain")
        length = int(self.headers.get("Content-Length") or 0)
        settings = json.loads(self.rfile.read(length) or b"{}")
        with lock:
            faults.clear()
            faults.update({host.lower(): dict(f) for host, f in settings.items()})
        return self.send(200, b"{}", "application/json")

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path == "/_hits":
            with lock:
                return self.send(200, json.dumps(hits).encode(), "application/json")
        host = (self.headers.get("Host") or "").rsplit(":", 1)[0].lower()
        with lock:
            hits.append({"host": host, "path": path})
        file = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if not file.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(file):
            return self.send(404, b"no such bundle", "text/plain")
        with open(file, "rb") as f:
            body = f.read()
        mode = take_fault(host)
        if mode == "500":
            return self.send(500, b"failing on purpose", "text/plain")
        if mode == "stall":
            serving.pause(60)
            self.close_connection = True
            return None
        if mode == "badcrc":
            body = body[:-1] + bytes([body[-1] ^ 0xFF])
        if mode == "cut":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return None
        return self.send(200, body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up (time-outs, cut bodies) are what the tests are about.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = serving.arguments(__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the folder whose files are served")
    args = parser.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", args.port), Handler)
    serving.run(server, args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
