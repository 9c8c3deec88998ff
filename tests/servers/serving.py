"""Runs a test server on loopback for as long as the test that started it wants.

The server prints "PORT <n>" on standard output once it listens and nothing more there. It
stops on SIGTERM or SIGINT, and, with stop_on_stdin_close, when its standard input closes, so
a test process that dies takes its servers with it.
"""

import argparse
import http.server
import importlib
import os
import signal
import sys
import threading

# Set once the server is stopping; long waits of request handlers end early on it.
stopping = threading.Event()


def require(module, package):
    """Imports a module that a Debian package installs, or ends the server with one line that
    names the package."""
    try:
        return importlib.import_module(module)
    except ImportError:
        sys.exit(f"{sys.argv[0]}: needs the Python module {module}: the Debian package {package} "
                 "(scripts/setup installs it)")


def pause(seconds):
    """Waits that long, or less when the server stops meanwhile."""
    stopping.wait(seconds)


def wait_for(event, seconds):
    """Waits until the event is set, at most that long, or less when the server stops."""
    step = 0.05
    while seconds > 0 and not stopping.is_set() and not event.wait(min(step, seconds)):
        seconds -= step


class Handler(http.server.BaseHTTPRequestHandler):
    """HTTP/1.1 with keep-alive, quiet, with one way to send a whole answer."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def send(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class QuietServer(http.server.ThreadingHTTPServer):
    """A threaded HTTP server on which a client that hangs up is no fault: that is what the
    tests do to it."""

    daemon_threads = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 for a free one")
    parser.add_argument("--stop-on-stdin-close", action="store_true",
                        help="stop when standard input reaches its end")
    return parser


def run(server, stop_on_stdin_close):
    def stop(*_):
        stopping.set()
        # shutdown() waits for serve_forever to return, so it must not run on its thread.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if stop_on_stdin_close:
        def watch():
            # The descriptor itself, not sys.stdin: a buffered reader still reading at
            # interpreter shutdown makes it fail.
            try:
                while os.read(0, 4096):
                    pass
            except OSError:
                pass
            finally:
                stop()
        threading.Thread(target=watch, daemon=True).start()

    print(f"PORT {server.server_port}", flush=True)
    sys.stdout = sys.stderr  # the parent reads one line only
    try:
        server.serve_forever(poll_interval=0.05)
    finally:
        stopping.set()
        server.server_close()
