"""A loopback server of content bundles for the remote bundle provider and the program.

  GET /<path>           the file <root>/<path>, whatever the host name, streamed as it is read
  POST /_faults         JSON {"<host>": {"mode": M, "count": n, ...}}: the next n requests (all,
                        when n is left out) whose Host header names <host> (without the port)
                        fail by M: "500" (status 500), "drop" (the connection closes with no
                        answer: a host that is down), "cut" (half the body, then the connection
                        closes), "badcrc" (the body with its last byte changed), "stall" (no
                        answer until the client gives up) or "slow" (the whole body, at
                        "bytesPerSecond", 64 KiB by default); replaces every earlier fault
  GET /_hits            JSON list of {"host", "path"} of every bundle request so far

Test hosts are names under "localhost" (e.g. cdn.localhost and its backup cdn-bck.localhost),
which resolve to 127.0.0.1, so one server stands for a primary host and its backup.
"""

import json
import os
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True
import serving  # noqa: E402

CHUNK = 64 * 1024

lock = threading.Lock()
faults = {}
hits = []


def take_fault(host):
    with lock:
        fault = faults.get(host)
        if not fault:
            return {}
        if "count" in fault:
            fault["count"] -= 1
            if fault["count"] <= 0:
                del faults[host]
        return dict(fault)


class Handler(serving.Handler):
    root = "."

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
        fault = take_fault(host)
        mode = fault.get("mode")
        if mode == "500":
            return self.send(500, b"failing on purpose", "text/plain")
        if mode == "drop":
            self.close_connection = True
            return None
        if mode == "stall":
            serving.pause(60)
            self.close_connection = True
            return None
        size = os.path.getsize(file)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        # "cut" sends half and ends; "slow" sends a tenth of a second's worth at a time.
        limit = size // 2 if mode == "cut" else size
        rate = fault.get("bytesPerSecond", CHUNK) if mode == "slow" else 0
        piece = max(1, min(CHUNK, rate // 10)) if rate else CHUNK
        sent = 0
        with open(file, "rb") as f:
            while sent < limit and not serving.stopping.is_set():
                chunk = f.read(min(piece, limit - sent))
                if not chunk:
                    break
                if mode == "badcrc" and sent + len(chunk) == size:
                    chunk = chunk[:-1] + bytes([chunk[-1] ^ 0xFF])
                self.wfile.write(chunk)
                sent += len(chunk)
                if rate:
                    self.wfile.flush()
                    serving.pause(len(chunk) / rate)
        if sent < size:
            self.wfile.flush()
            self.close_connection = True
        return None


def main():
    parser = serving.arguments(__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the folder whose files are served")
    args = parser.parse_args()
    Handler.root = args.root
    serving.run(serving.QuietServer(("127.0.0.1", args.port), Handler), args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
