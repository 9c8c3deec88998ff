"""A hostile Engine.IO 3 and Socket.IO server for the socket transport tests, on 127.0.0.1 only.

Its WebSocket side is written here on the standard library, so that it can break any rule of
the protocol. It prints "PORT <n>" once it listens. Every WebSocket connection is served as the
settings given last say:

  POST /_control   JSON settings; they replace the ones before and start a new log:
                   open: the text of the open packet (default: a proper one, with the session
                         id "s<n>", pingInterval and pingTimeout from the settings, 25000 and
                         20000 by default)
                   join: the packet that joins the namespace after it ("40"), null for none
                   then: what happens once joined:
                         "reopen"  an open packet "0{}" in the middle of the session
                         "deep"    an event whose argument is nested `depth` deep, then the
                                   event "after"
                         "flood"   `count` events "flood" of `size` bytes, as fast as the
                                   connection takes them
                         "deaf"    nothing more is read from the client
  GET  /_log       JSON {connections: [seconds], pings: [[connection, seconds]], blocked,
                   flooded, done}: when each connection opened and each ping came (on this
                   server's clock), whether a flood had to wait for the client, how many of
                   its events were written, and whether it was all written
"""

import base64
import hashlib
import http.server
import json
import select
import struct
import sys
import threading
import time

sys.dont_write_bytecode = True
import serving  # noqa: E402

lock = threading.Lock()
settings = {}
log = {"connections": [], "pings": [], "blocked": False, "flooded": 0, "done": False}


def frame(text):
    payload = text.encode()
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x81, n)
    elif n < 65536:
        head = struct.pack("!BBH", 0x81, 126, n)
    else:
        head = struct.pack("!BBQ", 0x81, 127, n)
    return head + payload


def read_frame(rfile):
    """(opcode, payload) of the client's next frame; None once the connection is gone."""
    head = rfile.read(2)
    if len(head) < 2:
        return None
    opcode, n = head[0] & 0x0F, head[1] & 0x7F
    if n == 126:
        n = struct.unpack("!H", rfile.read(2))[0]
    elif n == 127:
        n = struct.unpack("!Q", rfile.read(8))[0]
    mask = rfile.read(4) if head[1] & 0x80 else b"\0\0\0\0"
    data = rfile.read(n)
    if len(data) < n:
        return None
    key = (mask * (n // 4 + 1))[:n]
    return opcode, (int.from_bytes(data, "big") ^ int.from_bytes(key, "big")).to_bytes(n, "big")


class Session:
    def __init__(self, handler, number, config):
        self.sock = handler.connection
        self.rfile = handler.rfile
        self.number = number
        self.config = config
        self.send_lock = threading.Lock()

    def send(self, text):
        with self.send_lock:
            self.sock.sendall(frame(text))

    def run(self):
        config = self.config
        opening = {"sid": f"s{self.number}", "upgrades": [],
                   "pingInterval": config.get("pingInterval", 25000),
                   "pingTimeout": config.get("pingTimeout", 20000)}
        self.send(config.get("open", "0" + json.dumps(opening)))
        join = config.get("join", "40")
        if join is not None:
            self.send(join)
            then = config.get("then")
            if then == "reopen":
                self.send("0{}")
            elif then == "deep":
                depth = config.get("depth", 100000)
                self.send('42["responseMessage",' + "[" * depth + "]" * depth + "]")
                self.send('42["after","fine"]')
            elif then == "flood":
                threading.Thread(target=self.flood, daemon=True).start()
            elif then == "deaf":
                serving.stopping.wait()
                return
        self.answer()

    def answer(self):
        while not serving.stopping.is_set():
            got = read_frame(self.rfile)
            if got is None:
                return
            opcode, data = got
            if opcode == 8:
                return
            if opcode == 1 and data == b"2":
                with lock:
                    log["pings"].append([self.number, time.monotonic()])
                self.send("3")

    def flood(self):
        body = json.dumps(["flood", "x" * self.config.get("size", 1024)])
        packet = frame("42" + body)
        for _ in range(self.config.get("count", 1000)):
            with self.send_lock:
                _, writable, _ = select.select([], [self.sock], [], 0)
                if not writable:
                    with lock:
                        log["blocked"] = True
                try:
                    self.sock.sendall(packet)
                except OSError:
                    return
            with lock:
                log["flooded"] += 1
        with lock:
            log["done"] = True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def answer_json(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/_log":
            with lock:
                return self.answer_json(log)
        key = self.headers.get("Sec-WebSocket-Key")
        if self.headers.get("Upgrade", "").lower() != "websocket" or not key:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            return self.end_headers()
        accept = base64.b64encode(hashlib.sha1(
            (key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
        self.send_response(101)
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", accept)
        self.end_headers()
        self.wfile.flush()
        with lock:
            number = len(log["connections"])
            log["connections"].append(time.monotonic())
            config = dict(settings)
        try:
            Session(self, number, config).run()
        except OSError:
            pass
        self.close_connection = True

    def do_POST(self):
        global settings, log
        length = int(self.headers.get("Content-Length") or 0)
        change = json.loads(self.rfile.read(length) or b"{}")
        with lock:
            settings = change
            log = {"connections": [], "pings": [], "blocked": False, "flooded": 0, "done": False}
        self.answer_json(settings)


def main():
    args = serving.arguments(__doc__.splitlines()[0]).parse_args()
    serving.run(serving.QuietServer(("127.0.0.1", args.port), Handler), args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
