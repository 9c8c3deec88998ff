"""A small HTTP server for the web request tests, on 127.0.0.1 only.

  /echo                 any method: JSON of the method, path, query, content type, body, headers
  /status/<code>        answers that status with the body "status <code>"
  /sleep/<seconds>      answers 200 after that long
  /bytes/<n>            n bytes of "x"; ?chunked=1 sends them without a length
  /redirect/<n>         n redirects (302) in a row, ending at /echo; ?wait=S waits S seconds
                        before each
  /redirect?to=U&code=C redirects to U with status C (302 by default)
  /cut/<where>          a reply that breaks off and closes the connection: "status" right after
                        its status line, "headers" inside its headers, "body" before the
                        Content-Length is reached, "chunks" before the last chunk
  /_hits                JSON list of "METHOD path" of every request before this one
  /_peak                the most requests that were being answered at once

With --tls DIR it makes a test certificate authority and a server certificate for localhost
and 127.0.0.1 in DIR (ca.pem, server.pem, server.der) and serves HTTPS.
"""

import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True
import serving  # noqa: E402

hits = []
hits_lock = threading.Lock()
in_flight = 0
peak = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def send(self, status, body=b"", content_type="text/plain", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_chunked(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for start in range(0, len(body), 1024):
            chunk = body[start:start + 1024]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        self.wfile.write(b"0\r\n\r\n")

    CUT_REPLIES = {
        "status": b"HTTP/1.1 200 OK\r\n",
        "headers": b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Le",
        "body": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this",
        "chunks": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nonly\r\n",
    }

    def send_cut(self, where):
        self.wfile.write(self.CUT_REPLIES[where])
        self.wfile.flush()
        self.close_connection = True

    def handle_any(self):
        global in_flight, peak
        with hits_lock:
            in_flight += 1
            peak = max(peak, in_flight)
        try:
            self.answer()
        finally:
            with hits_lock:
                in_flight -= 1

    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with hits_lock:
            if url.path == "/_hits":
                return self.send(200, json.dumps(hits).encode(), "application/json")
            if url.path == "/_peak":
                return self.send(200, str(peak).encode())
            hits.append(f"{self.command} {url.path}")

        if parts == ["echo"]:
            echo = {
                "method": self.command,
                "path": url.path,
                "query": url.query,
                "contentType": self.headers.get("Content-Type"),
                "body": body.decode("utf-8", "replace"),
                "headers": {k.lower(): v for k, v in self.headers.items()},
            }
            return self.send(200, json.dumps(echo).encode(), "application/json")
        if len(parts) == 2 and parts[0] == "status":
            code = int(parts[1])
            return self.send(code, f"status {code}".encode())
        if len(parts) == 2 and parts[0] == "sleep":
            serving.pause(float(parts[1]))
            return self.send(200, b"slept")
        if len(parts) == 2 and parts[0] == "bytes":
            data = b"x" * int(parts[1])
            if query.get("chunked") == ["1"]:
                return self.send_chunked(data)
            return self.send(200, data, "application/octet-stream")
        if len(parts) == 2 and parts[0] == "redirect":
            left = int(parts[1])
            if "wait" in query:
                serving.pause(float(query["wait"][0]))
            target = f"/redirect/{left - 1}" if left > 1 else "/echo"
            if url.query:
                target += "?" + url.query
            return self.send(302, headers=[("Location", target)])
        if len(parts) == 2 and parts[0] == "cut":
            return self.send_cut(parts[1])
        if parts == ["redirect"]:
            code = int(query.get("code", ["302"])[0])
            return self.send(code, headers=[("Location", query["to"][0])])
        return self.send(404, b"no such path")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128  # many clients connect at once in the transfer-cap test

    def handle_error(self, request, client_address):
        # Clients that give up (timeouts, aborts) are what the tests are about, not faults.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Porrel Test Authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    openssl("x509", "-in", "server.pem", "-outform", "DER", "-out", "server.der")


def main():
    parser = serving.arguments(__doc__.splitlines()[0])
    parser.add_argument("--tls", metavar="DIR", help="serve HTTPS with certificates made in DIR")
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls:
        make_certificates(args.tls)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.tls, "server.pem"),
                                os.path.join(args.tls, "server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    serving.run(server, args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
