#!/usr/bin/env python3
"""An independent reader and writer of the wire string form, for the C++ tests.

  wire_oracle.py DIR

reads DIR/cpp_wire.txt (one wire string per line, written by the C++ side), checks each
against the values both sides agree on, and writes DIR/py_wire.txt, packets that the C++ side
must read back equal. Uses only json, zlib, base64 and hashlib.
"""
import base64
import binascii
import hashlib
import json
import sys
import zlib

LOGIN_DATA = {
    "_class": "test.model.LoginData",
    "requestID": None,
    "requestScheduledDelay": 0,
    "requestScheduledTime": {"$date": "2024-03-05T20:00:00.250+0800"},
    "localTime": {"$date": "2024-03-05T12:00:00.250+0000"},
    "clientVersion": "1.2.3",
    "language": "loc_cn",
    "email": None,
}
LOGIN = {
    "_class": "test.model.Login",
    "requestID": "r-1",
    "requestScheduledDelay": 1500,
    "requestScheduledTime": {"$date": "2024-03-05T12:00:00.250+0000"},
    "platform": "guest",
    "userID": "u-1",
    "token": "tok\u4e2d\"\\\n\U0001F600",
    "loginData": LOGIN_DATA,  # carried as a wire string
}
REPLY = {
    "_class": "test.model.StatusReply",
    "status": "SUCCESS",
    "serverTime": {"$date": "2024-03-05T12:00:00.000+0000"},
    "endDate": None,
    "fruit": "Apple",
    "maybeFruit": None,
    "colour": 9,
    "perms": "Read, Exec",
    "ok": True,
    "ratio": 0.125,
    "weight": 2.5,
    "count": 4000000000,
    "items": [1, -2, 2147483647],
    "blob": base64.b64encode(bytes([0, 255, 16])).decode(),
    "config": {"_id": "test.model.Config", "offset": -28800000,
               "versions": {"android": "1.0", "ios": "2.0"}},
    "request": None,
    "maintenance": True,
}

errors = []


def check(condition, message):
    if not condition:
        errors.append(message)


def decode(wire, what):
    """The JSON object inside a wire string, keys in their order."""
    check(wire.startswith('"') and wire.endswith('"'), f"{what}: not a quoted string")
    inner = json.loads(wire)
    raw = base64.b64decode(inner, validate=True)
    check(raw[:2] == b"\x78\x9c", f"{what}: zlib header {raw[:2].hex()}, not level 6")
    text = zlib.decompress(raw).decode("utf-8")
    check(" " not in text.replace('" "', "").split('"', 1)[0], f"{what}: not compact")
    return json.loads(text, object_pairs_hook=lambda pairs: pairs)


def as_dict(pairs):
    return {k: as_dict(v) if isinstance(v, list) and v and isinstance(v[0], tuple) else v
            for k, v in pairs}


def expect_model(pairs, expected, what, first=None):
    keys = [k for k, _ in pairs]
    if first:
        check(keys[0] == first, f"{what}: first key {keys[0]!r}, not {first!r}")
    check(keys == list(expected), f"{what}: keys {keys} != {list(expected)}")
    got = as_dict(pairs)
    for key, value in expected.items():
        if isinstance(value, dict) and key in ("loginData",):
            continue
        check(got.get(key) == value, f"{what}.{key}: {got.get(key)!r} != {value!r}")
    return got


def wire(obj, level, ascii_only):
    text = json.dumps(obj, separators=(",", ":"), ensure_ascii=ascii_only)
    packed = zlib.compress(text.encode("utf-8"), level)
    return json.dumps(base64.b64encode(packed).decode())


def main(directory):
    with open(f"{directory}/cpp_wire.txt", encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(len(lines) == 3, f"{len(lines)} wire strings, not 3")
    login_wire, packet_wire, reply_wire = lines

    login = expect_model(decode(login_wire, "login"), LOGIN, "login", first="_class")
    data = decode(login["loginData"], "loginData")
    expect_model(data, LOGIN_DATA, "loginData", first="_class")

    packet = as_dict(decode(packet_wire, "packet"))
    check(list(packet) == ["requestID", "requestMessageData", "requestSignature",
                           "requestSessionID", "requestAuthData"], f"packet keys {list(packet)}")
    check(packet["requestMessageData"] == login_wire, "packet: message differs from the login")
    seed = "/requestLogin"
    s = seed + packet["requestMessageData"]
    m = hashlib.md5(s.encode()).hexdigest()
    check(packet["requestSignature"] == hashlib.sha1((s + m).encode()).hexdigest(),
          "packet: signature")
    check(packet["requestSessionID"] is None and packet["requestAuthData"] is None, "packet nulls")

    expect_model(decode(reply_wire, "reply"), REPLY, "reply", first="_class")

    # Packets for the C++ side: compression levels, escapes and key orders it must accept.
    message = dict(LOGIN)
    message["loginData"] = wire(LOGIN_DATA, 6, False)
    message["requestID"] = "py-1"
    message_wire = wire(message, 9, True)
    s = "/requestLogin" + message_wire
    signature = hashlib.sha1((s + hashlib.md5(s.encode()).hexdigest()).encode()).hexdigest()
    packet_out = {"requestSignature": signature, "requestMessageData": message_wire,
                  "requestID": "py-1", "unknownField": [1, {"x": None}]}
    reply = dict(REPLY)
    reply = {"maintenance": True, **{k: v for k, v in reply.items() if k != "maintenance"}}
    with open(f"{directory}/py_wire.txt", "w", encoding="utf-8") as f:
        f.write(wire(packet_out, 1, False) + "\n")
        f.write(wire(reply, 6, True) + "\n")

    for e in errors:
        print("oracle:", e)
    return 1 if errors else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except (ValueError, binascii.Error, zlib.error, KeyError) as e:
        print("oracle: cannot decode:", repr(e))
        sys.exit(1)
