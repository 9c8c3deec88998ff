"""A fake game server for the tests, on loopback only.

It listens on 127.0.0.1 and, with --hosts, on further loopback addresses on the same port,
which stand for the candidate hosts of discovery; every address serves the same game.

Game endpoints (POST, text/plain, the packet in wire string form):
  /requestServerStatus  status and server config          signature seed: the path
  /requestLogin         login, bind and unbind            signature seed: the path
  /requestMessage       analytics, push token             signature seed: the player id
Discovery:
  GET  /serverList?byip=true&environment=dev|twin|prod    the live servers, as plain JSON
  HEAD /heartbeat                                         liveness probe; per address: see
                                                          "heartbeats"
Test control:
  POST /_control        JSON settings (see Control.KEYS); answers the settings now in force
  GET  /_requests       every request so far: path, raw body, decoded packet and message, and
                        for the game endpoints answerMs, the milliseconds taken to answer

A request whose signature does not match answers BAD_SIGNATURE_STATUS. The codec below is the
server's own, written from the wire rules with zlib, base64, hashlib and json only.
"""

import base64
import hashlib
import json
import logging
import sys
import threading
import time
import uuid
import zlib
from datetime import datetime, timedelta, timezone

sys.dont_write_bytecode = True
import serving  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Codec


class WireError(ValueError):
    """A text that is not a valid wire string."""


def to_json(value):
    """Compact JSON; characters other than quotes, backslashes and controls stay as they are."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def to_wire(value):
    """The wire string form: JSON in UTF-8, one zlib stream, Base64, as a quoted JSON string."""
    packed = zlib.compress(to_json(value).encode("utf-8"), 6)
    return to_json(base64.b64encode(packed).decode("ascii"))


def from_wire(text):
    """Reads a wire string; the JSON literal null reads as None."""
    try:
        outer = json.loads(text)
    except (TypeError, ValueError) as e:
        raise WireError(f"not JSON: {e}") from None
    if outer is None:
        return None
    if not isinstance(outer, str):
        raise WireError("not a JSON string")
    try:
        packed = base64.b64decode(outer, validate=True)
        return json.loads(zlib.decompress(packed).decode("utf-8"))
    except (ValueError, zlib.error) as e:
        raise WireError(f"bad wire string: {e}") from None


def signature(seed, data):
    """SHA-1 (lower hex) of seed + data + the lower-hex MD5 of seed + data."""
    text = (seed or "") + data
    md5 = hashlib.md5(text.encode("utf-8")).hexdigest()
    return hashlib.sha1((text + md5).encode("utf-8")).hexdigest()


def format_date(moment):
    """The date object of the wire: {"$date": "yyyy-MM-ddTHH:mm:ss.fff+hhmm"}."""
    moment = moment.astimezone(timezone.utc) if moment.tzinfo else moment.replace(
        tzinfo=timezone.utc)
    return {"$date": moment.strftime("%Y-%m-%dT%H:%M:%S.") +
            f"{moment.microsecond // 1000:03d}" + moment.strftime("%z")}


def sha1_hex(text):
    return hashlib.sha1(text.encode("utf-8")).hexdigest()


# ---------------------------------------------------------------------------------------------
# Models

PATH_STATUS = "/requestServerStatus"
PATH_LOGIN = "/requestLogin"
PATH_MESSAGE = "/requestMessage"
BAD_SIGNATURE_STATUS = "ERR_INVALID_PARAMS"

GAME_REQUEST = "com.tvk.game.model.request."
GAME_RESPONSE = "com.tvk.game.model.response."
PORREL_REQUEST = "com.tvk.porrel.game.model.request."
PORREL_RESPONSE = "com.tvk.porrel.game.model.response."
CONFIG_SERVER_STATUS = "com.tvk.game.model.config.ConfigServerStatus"
RESPONSE_UNAUTHORIZED = GAME_RESPONSE + "ResponseUnauthorized"

# The reply class of each request class; bind replies carry a login reply.
RESPONSE_CLASS = {
    GAME_REQUEST + "RequestServerStatus": GAME_RESPONSE + "ResponseServerStatus",
    GAME_REQUEST + "RequestLogin": GAME_RESPONSE + "ResponseLogin",
    GAME_REQUEST + "RequestBindLogin": GAME_RESPONSE + "ResponseLogin",
    GAME_REQUEST + "RequestUnbindLogin": GAME_RESPONSE + "ResponseUnbindLogin",
    PORREL_REQUEST + "RequestClientAnalytics": PORREL_RESPONSE + "ResponseClientAnalytics",
    PORREL_REQUEST + "RequestSetFCMToken": PORREL_RESPONSE + "ResponseSetFCMToken",
}
LOGIN_PLATFORMS = ("GUEST", "FB", "APPLE")


def response_class(request_class):
    if request_class in RESPONSE_CLASS:
        return RESPONSE_CLASS[request_class]
    # The naming rule the known pairs follow, for a request this server does not know.
    head, _, name = str(request_class).rpartition(".")
    head = head.replace(".request", ".response")
    return f"{head}.{name.replace('Request', 'Response', 1)}" if head else name


class Rejected(Exception):
    """Ends a request with an error status in a reply of the expected class."""

    def __init__(self, status, reply_class=None):
        super().__init__(status)
        self.status = status
        self.reply_class = reply_class


# ---------------------------------------------------------------------------------------------
# Server state


class Control:
    """What the tests have asked for; each counter covers that many coming requests."""

    KEYS = {
        "reset": "true: forget players, requests and every setting",
        "clearRequests": "true: forget the recorded requests",
        "timeout": "the next N requests are answered only after timeoutSeconds",
        "timeoutSeconds": "how long a timed-out request waits (default 5)",
        "fail500": "the next N requests answer HTTP 500",
        "garbage": "the next N requests answer garbageBody with HTTP 200",
        "garbageBody": "the garbage text (default: not a wire string)",
        "faultPath": "timeout, fail500 and garbage count only requests to this path (null: all)",
        "unauthorizedOnce": "true: the next message answers ERR_UNAUTHORIZED",
        "unauthorizedMessages": "the next N messages answer ERR_UNAUTHORIZED",
        "maintenanceLogins": "the next N logins answer ERR_SERVER_MAINTENANCE",
        "dropServerTime": "true: replies carry no responseServerTime",
        "serverTimeOffsetMs": "the server clock runs this far ahead of the real one",
        "serverTime": "a fixed server time (ISO 8601), or null for the clock",
        "playerFields": "fields merged into every player model",
        "serverList": "fields merged into the server list reply",
        "replyFields": "per request path: fields merged into every reply message (a status, "
                       "the maintenance flag, null for none)",
        "statusConfig": "fields merged into the server status config",
        "heartbeatStatus": "HTTP status of /heartbeat (default 200)",
        "heartbeats": "per listening address: an HTTP status, {status, delay} (seconds before "
                      "the answer), {status, hold: true} (no answer until a release names the "
                      "address), \"stall\" (no answer for STALL_SECONDS) or \"refuse\" (the "
                      "address stops listening until the next reset); not for 127.0.0.1",
        "release": "addresses whose held heartbeats answer now, and from then on at once",
    }

    def __init__(self):
        self.timeout = 0
        self.timeout_seconds = 5.0
        self.fail500 = 0
        self.garbage = 0
        self.garbage_body = "this is not a packet"
        self.fault_path = None
        self.unauthorized_once = False
        self.unauthorized_messages = 0
        self.maintenance_logins = 0
        self.drop_server_time = False
        self.server_time_offset_ms = 0.0
        self.server_time = None
        self.player_fields = {}
        self.server_list = {}
        self.reply_fields = {}
        self.status_config = {}
        self.heartbeat_status = 200
        self.heartbeats = {}
        self.holds = {}  # address -> threading.Event, set once the address is released

    def hold_for(self, host):
        """The event a probe to that address waits for, or None when it answers at once."""
        return self.holds.get(host)

    def release(self, hosts):
        for host in hosts:
            if host in self.holds:
                self.holds.pop(host).set()

    def heartbeat_for(self, host):
        """(status, delay in seconds) of a probe to that address; status None: stall."""
        answer = self.heartbeats.get(host, self.heartbeat_status)
        if answer == "stall":
            return None, STALL_SECONDS
        if isinstance(answer, dict):
            return int(answer.get("status", 200)), float(answer.get("delay", 0))
        return int(answer), 0.0

    def refused_hosts(self):
        return {host for host, answer in self.heartbeats.items() if answer == "refuse"}

    def describe(self):
        return {
            "timeout": self.timeout, "timeoutSeconds": self.timeout_seconds,
            "fail500": self.fail500, "garbage": self.garbage, "garbageBody": self.garbage_body,
            "faultPath": self.fault_path,
            "unauthorizedOnce": self.unauthorized_once,
            "unauthorizedMessages": self.unauthorized_messages,
            "maintenanceLogins": self.maintenance_logins,
            "dropServerTime": self.drop_server_time,
            "serverTimeOffsetMs": self.server_time_offset_ms,
            "serverTime": self.server_time.isoformat() if self.server_time else None,
            "playerFields": self.player_fields, "serverList": self.server_list,
            "replyFields": self.reply_fields, "statusConfig": self.status_config,
            "heartbeatStatus": self.heartbeat_status, "heartbeats": self.heartbeats,
        }


# Longer than any probe of the client waits.
STALL_SECONDS = 8.0
# The longest a held heartbeat waits for its release.
HOLD_SECONDS = 30.0
CONTROL_HOST = "127.0.0.1"


class GameState:
    def __init__(self):
        self.lock = threading.Lock()
        # Called with the set of refused addresses whenever the controls change.
        self.on_refused = lambda hosts: None
        self.reset()

    def reset(self):
        self.control = Control()
        self.players = {}  # (platform, user id) -> player model
        self.push_tokens = {}  # player id -> push token
        self.requests = []

    def apply_control(self, settings):
        unknown = sorted(set(settings) - set(Control.KEYS))
        if unknown:
            raise ValueError(f"unknown control keys: {', '.join(unknown)}")
        if settings.get("reset"):
            self.control.release(list(self.control.holds))
            self.reset()
        if settings.get("clearRequests"):
            self.requests = []
        c = self.control
        for key, attribute in (("timeout", "timeout"), ("fail500", "fail500"),
                               ("garbage", "garbage"), ("heartbeatStatus", "heartbeat_status"),
                               ("maintenanceLogins", "maintenance_logins"),
                               ("unauthorizedMessages", "unauthorized_messages")):
            if key in settings:
                setattr(c, attribute, int(settings[key]))
        if "timeoutSeconds" in settings:
            c.timeout_seconds = float(settings["timeoutSeconds"])
        if "garbageBody" in settings:
            c.garbage_body = str(settings["garbageBody"])
        if "faultPath" in settings:
            c.fault_path = str(settings["faultPath"]) if settings["faultPath"] else None
        if "unauthorizedOnce" in settings:
            c.unauthorized_once = bool(settings["unauthorizedOnce"])
        if "dropServerTime" in settings:
            c.drop_server_time = bool(settings["dropServerTime"])
        if "serverTimeOffsetMs" in settings:
            c.server_time_offset_ms = float(settings["serverTimeOffsetMs"])
        if "serverTime" in settings:
            value = settings["serverTime"]
            c.server_time = datetime.fromisoformat(value) if value else None
        if "playerFields" in settings:
            c.player_fields = dict(settings["playerFields"])
            for player in self.players.values():
                player.update(c.player_fields)
        if "serverList" in settings:
            c.server_list = dict(settings["serverList"])
        if "replyFields" in settings:
            c.reply_fields = {path: dict(fields) for path, fields in settings["replyFields"].items()}
        if "statusConfig" in settings:
            c.status_config = dict(settings["statusConfig"])
        if "heartbeats" in settings:
            heartbeats = dict(settings["heartbeats"])
            for host, answer in heartbeats.items():
                if host == CONTROL_HOST and answer == "refuse":
                    raise ValueError("the control address cannot refuse")
                if not (isinstance(answer, (int, dict)) or answer in ("stall", "refuse")):
                    raise ValueError(f"bad heartbeat answer for {host}: {answer!r}")
            c.release(list(c.holds))
            c.heartbeats = heartbeats
            c.holds = {host: threading.Event() for host, answer in heartbeats.items()
                       if isinstance(answer, dict) and answer.get("hold")}
        if "release" in settings:
            if not isinstance(settings["release"], list):
                raise ValueError("release takes a list of addresses")
            c.release([str(host) for host in settings["release"]])
        self.on_refused(c.refused_hosts())
        return c.describe()

    def take_fault(self, path):
        """The fault a request to path gets: "timeout", "fail500", "garbage" or None."""
        c = self.control
        if c.fault_path is not None and path != c.fault_path:
            return None
        for name in ("timeout", "fail500", "garbage"):
            if getattr(c, name) > 0:
                setattr(c, name, getattr(c, name) - 1)
                return name
        return None

    def server_now(self):
        c = self.control
        if c.server_time is not None:
            return c.server_time
        return datetime.now(timezone.utc) + timedelta(milliseconds=c.server_time_offset_ms)


# ---------------------------------------------------------------------------------------------
# Game logic, under the state's lock


def reply(state, reply_class, request_message, status="SUCCESS", **fields):
    message = {
        "_class": reply_class,
        "responseID": str(uuid.uuid4()),
        "requestID": (request_message or {}).get("requestID"),
        "responseStatus": status,
    }
    if not state.control.drop_server_time:
        message["responseServerTime"] = format_date(state.server_now())
    message.update(fields)
    return message


def new_player(state, platform):
    now = format_date(state.server_now())
    player = {
        "_id": uuid.uuid4().hex[:24],
        "playerStaff": False,
        "playerLoginPlatforms": [platform],
        "playerCohort": 0,
        "playerRetentionDay": 0,
        "playerCreatedDate": now,
        "playerLastLoginDate": now,
        "playerUpdatedDate": now,
        "playerClientVersion": None,
        "playerLanguage": None,
        "playerEmailAddress": None,
        "playerLocalTimeOffset": 0,
        "playerLocalTimeOffsetUpdated": now,
        "playerClientAnalytics": {},
    }
    player.update(state.control.player_fields)
    return player


def apply_login_data(state, player, login):
    now = format_date(state.server_now())
    player["playerLastLoginDate"] = now
    player["playerUpdatedDate"] = now
    data_text = login.get("requestLoginData")
    try:
        data = from_wire(data_text) if data_text else None
    except WireError:
        raise Rejected("ERR_INVALID_PARAMS") from None
    if isinstance(data, dict):
        player["playerClientVersion"] = data.get("requestClientVersion")
        player["playerLanguage"] = data.get("requestLanguage")


def credentials(login):
    """(platform, user id) of a login request whose access token is right; else Rejected."""
    platform = login.get("requestLoginPlatform")
    user_id = login.get("requestLoginUserID")
    token = login.get("requestLoginAccessToken")
    if platform not in LOGIN_PLATFORMS or not user_id:
        raise Rejected("ERR_INVALID_PARAMS")
    if not token or (platform == "GUEST" and token != sha1_hex(user_id)):
        raise Rejected("ERR_AUTHENTICATION_FAILED")
    return platform, user_id


def handle_status(state, message):
    config = {
        "_id": CONFIG_SERVER_STATUS,
        "configServerTimezoneOffset": 0,
        "configMinClientVersions": {"android": "0.0.1", "ios": "0.0.1"},
        "configMaintenanceMessage": None,
        "configLocMaintenanceMessage": {},
        "configMaintenanceEndDate": format_date(state.server_now()),
    }
    config.update(state.control.status_config)
    return reply(state, response_class(message.get("_class")), message,
                 responseServerMaintenance=False, responseConfigServerStatus=config)


def login_reply(state, message, player):
    return reply(state, GAME_RESPONSE + "ResponseLogin", message,
                 responsePlayerData=to_wire(player), responseGameConfigData=None,
                 responseReconnectTableData=None, responseReconnectMatchData=None)


def handle_login(state, message):
    if state.control.maintenance_logins > 0:
        state.control.maintenance_logins -= 1
        raise Rejected("ERR_SERVER_MAINTENANCE")
    kind = message.get("_class")
    key = credentials(message)
    if kind == GAME_REQUEST + "RequestLogin":
        player = state.players.get(key)
        if player is None:
            player = state.players[key] = new_player(state, key[0])
        apply_login_data(state, player, message)
        return login_reply(state, message, player)
    if kind == GAME_REQUEST + "RequestBindLogin":
        existing = (str(message.get("requestExistingPlatform") or "").upper(),
                    message.get("requestExistingUserID"))
        player = state.players.get(existing)
        if player is None:
            raise Rejected("ERR_PLAYER_NOT_FOUND")
        if state.players.get(key, player) is not player:
            raise Rejected("ERR_PLATFORM_ALREADY_BOUND")
        state.players[key] = player
        if key[0] not in player["playerLoginPlatforms"]:
            player["playerLoginPlatforms"].append(key[0])
        apply_login_data(state, player, message)
        return login_reply(state, message, player)
    if kind == GAME_REQUEST + "RequestUnbindLogin":
        player = state.players.pop(key, None)
        if player is None:
            raise Rejected("ERR_PLAYER_NOT_FOUND")
        if key[0] in player["playerLoginPlatforms"]:
            player["playerLoginPlatforms"].remove(key[0])
        return reply(state, response_class(kind), message)
    raise Rejected("ERR_INVALID_PARAMS")


def message_player(state, packet):
    """The player whose cached login travels as the packet's auth data."""
    auth_text = packet.get("requestAuthData")
    try:
        login = from_wire(auth_text) if auth_text else None
    except WireError:
        login = None
    if not isinstance(login, dict):
        raise Rejected("ERR_UNAUTHORIZED", RESPONSE_UNAUTHORIZED)
    try:
        player = state.players.get(credentials(login))
    except Rejected:
        player = None
    if player is None:
        raise Rejected("ERR_UNAUTHORIZED", RESPONSE_UNAUTHORIZED)
    return player


def handle_message(state, message, player):
    kind = message.get("_class")
    if state.control.unauthorized_once:
        state.control.unauthorized_once = False
        raise Rejected("ERR_UNAUTHORIZED", RESPONSE_UNAUTHORIZED)
    if state.control.unauthorized_messages > 0:
        state.control.unauthorized_messages -= 1
        raise Rejected("ERR_UNAUTHORIZED", RESPONSE_UNAUTHORIZED)
    if kind == PORREL_REQUEST + "RequestClientAnalytics":
        kind_counters = player["playerClientAnalytics"].setdefault(
            str(message.get("requestDataType")), {})
        source = str(message.get("requestDataSource"))
        kind_counters[source] = kind_counters.get(source, 0) + int(
            message.get("requestDataAmount") or 0)
        return reply(state, response_class(kind), message)
    if kind == PORREL_REQUEST + "RequestSetFCMToken":
        state.push_tokens[player["_id"]] = message.get("requestPlayerFCMToken")
        return reply(state, response_class(kind), message, responsePlayer=player)
    raise Rejected("ERR_INVALID_PARAMS")


def answer(state, path, body, record):
    """The reply message to one game request; fills the record as it decodes."""
    packet = from_wire(body)
    if not isinstance(packet, dict) or not isinstance(packet.get("requestMessageData"), str):
        raise WireError("not a request packet")
    record["packet"] = packet
    message = from_wire(packet["requestMessageData"])
    if not isinstance(message, dict):
        raise WireError("not a request message")
    record["message"] = message
    if packet.get("requestAuthData"):
        try:
            record["authData"] = from_wire(packet["requestAuthData"])
        except WireError:
            pass
    try:
        player = message_player(state, packet) if path == PATH_MESSAGE else None
        seed = player["_id"] if player else path
        record["seed"] = seed
        record["signatureValid"] = packet.get("requestSignature") == signature(
            seed, packet["requestMessageData"])
        if not record["signatureValid"] or packet.get("requestID") != message.get("requestID"):
            raise Rejected(BAD_SIGNATURE_STATUS)
        if path == PATH_STATUS:
            answered = handle_status(state, message)
        elif path == PATH_LOGIN:
            answered = handle_login(state, message)
        else:
            answered = handle_message(state, message, player)
        answered.update(state.control.reply_fields.get(path, {}))
        return answered
    except Rejected as r:
        return reply(state, r.reply_class or response_class(message.get("_class")), message,
                     status=r.status)


# ---------------------------------------------------------------------------------------------
# HTTP


def create_app(state=None):
    flask = serving.require("flask", "python3-flask")

    state = state or GameState()
    app = flask.Flask("game_server")
    app.config["GAME"] = state

    def plain(text, status=200):
        return flask.Response(text, status=status, mimetype="text/plain")

    def begin():
        """Records a request and takes the fault it gets, if any."""
        request = flask.request
        record = {
            "path": request.path, "method": request.method, "host": request.server[0],
            "query": request.query_string.decode("utf-8", "replace"),
            "contentType": request.content_type,
            "body": request.get_data(as_text=True),
            "packet": None, "message": None, "authData": None,
            "seed": None, "signatureValid": None,
        }
        with state.lock:
            state.requests.append(record)
            fault = state.take_fault(request.path)
            wait = state.control.timeout_seconds
            garbage = state.control.garbage_body
        if fault == "timeout":
            serving.pause(wait)
        if fault == "fail500":
            return record, plain("Internal Server Error", 500)
        if fault == "garbage":
            return record, plain(garbage)
        return record, None

    def game(path):
        started = time.perf_counter()
        record, faulted = begin()
        if faulted is not None:
            return faulted
        with state.lock:
            try:
                message = answer(state, path, record["body"], record)
            except WireError as e:
                return plain(f"bad request: {e}", 400)
        body = to_wire({"responseMessageData": to_wire(message)})
        with state.lock:
            record["answerMs"] = (time.perf_counter() - started) * 1000
        return plain(body)

    for path in (PATH_STATUS, PATH_LOGIN, PATH_MESSAGE):
        app.add_url_rule(path, path, lambda path=path: game(path), methods=["POST"])

    @app.route("/heartbeat", methods=["GET", "HEAD"])
    def heartbeat():
        _, faulted = begin()
        if faulted is not None:
            return faulted
        with state.lock:
            status, delay = state.control.heartbeat_for(flask.request.server[0])
            hold = state.control.hold_for(flask.request.server[0])
        if hold is not None:
            serving.wait_for(hold, HOLD_SECONDS)
        serving.pause(delay)
        if status is None:
            return plain("stalled", 503)
        return plain("ok" if status < 400 else "down", status)

    @app.route("/serverList", methods=["GET"])
    def server_list():
        _, faulted = begin()
        if faulted is not None:
            return faulted
        args = flask.request.args
        if args.get("byip") != "true" or args.get("environment") not in ("dev", "twin", "prod"):
            return plain("expected ?byip=true&environment=dev|twin|prod", 400)
        port = int(flask.request.server[1])
        details = {"ips": ["127.0.0.1"], "httpPort": port, "socketPort": port,
                   "httpDns": "", "socketDns": ""}
        with state.lock:
            details.update(state.control.server_list)
        return flask.Response(to_json(details), mimetype="application/json")

    @app.route("/_control", methods=["POST"])
    def control():
        settings = flask.request.get_json(force=True, silent=True)
        if not isinstance(settings, dict):
            return plain("expected a JSON object", 400)
        with state.lock:
            try:
                return flask.jsonify(state.apply_control(settings))
            except (TypeError, ValueError) as e:
                return plain(str(e), 400)

    @app.route("/_requests", methods=["GET"])
    def requests():
        with state.lock:
            return flask.Response(to_json(state.requests), mimetype="application/json")

    return app


class ServerGroup:
    """One server per address on one port, run like a single server. An address that refuses
    closes its socket, so connections to it are refused for real, and listens again once it no
    longer refuses."""

    def __init__(self, hosts, port, app):
        self.app = app
        self.lock = threading.Lock()
        self.servers = {}
        self.threads = []
        self.stopped = False
        self.server_port = port
        for host in hosts:
            self.servers[host] = self._make(host)
            self.server_port = self.server_port or self.servers[host].server_port

    def _make(self, host):
        from werkzeug.serving import make_server
        server = make_server(host, self.server_port, self.app, threaded=True)
        server.daemon_threads = True
        return server

    def _start(self, server):
        thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05},
                                  daemon=True)
        thread.start()
        self.threads.append(thread)

    def set_refused(self, refused):
        with self.lock:
            if self.stopped:
                return
            for host in list(self.servers):
                server = self.servers[host]
                if host in refused and server is not None:
                    server.shutdown()
                    server.server_close()
                    self.servers[host] = None
                elif host not in refused and server is None:
                    self.servers[host] = self._make(host)
                    self._start(self.servers[host])

    def serve_forever(self, poll_interval=0.05):
        control = self.servers[CONTROL_HOST]
        with self.lock:
            for host, server in self.servers.items():
                if host != CONTROL_HOST:
                    self._start(server)
        control.serve_forever(poll_interval=poll_interval)

    def shutdown(self):
        with self.lock:
            self.stopped = True
            for server in self.servers.values():
                if server is not None:
                    server.shutdown()

    def server_close(self):
        for server in self.servers.values():
            if server is not None:
                server.server_close()


def main():
    parser = serving.arguments(__doc__.splitlines()[0])
    parser.add_argument("--hosts", default="",
                        help="further loopback addresses to listen on, joined by commas")
    args = parser.parse_args()
    logging.getLogger("werkzeug").setLevel(logging.ERROR)
    hosts = [CONTROL_HOST] + [h for h in args.hosts.split(",") if h and h != CONTROL_HOST]
    if any(not h.startswith("127.") for h in hosts):
        parser.error("only loopback addresses")
    state = GameState()
    group = ServerGroup(hosts, args.port, create_app(state))
    state.on_refused = group.set_refused
    serving.run(group, args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
