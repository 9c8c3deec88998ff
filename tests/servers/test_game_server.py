"""The fake game server: its codec against vectors made by hand, and its replies and controls."""

import base64
import hashlib
import json
import sys
import threading
import time
import unittest
import uuid
import zlib
from datetime import datetime, timedelta, timezone

sys.dont_write_bytecode = True
import game_server as gs  # noqa: E402

# A zlib stream with one stored block (header 78 01, lengths, the bytes, Adler-32), assembled
# byte by byte, so decoding it does not lean on the deflater that writes the other direction.
STORED_VECTOR = ('"eAEBTACz/3siX2NsYXNzIjoiY29tLnR2ay5nYW1lLm1vZGVsLnJlcXVlc3QuUmVxdWVzdFNlcnZl'
                 'clN0YXR1cyIsInJlcXVlc3RJRCI6IsOpIn0whRwy"')
STORED_TEXT = '{"_class":"com.tvk.game.model.request.RequestServerStatus","requestID":"é"}'

# Signatures worked out with md5sum and sha1sum.
DATA = '"eJyrVkpUsjKsBQAIKgIJ"'
SIGNATURES = [
    ("/requestLogin", DATA, "aac60a62db8a11fff3173d3fefdc64727f874b6a"),
    ("5f1e0c2ab7d3e4f5a6b7c8d9", DATA, "c8c0c3bd48bd50188465a034afda85ca0efc0325"),
    ("", DATA, "5b24e81901c8fac084c49a33e57099ef8b4780dc"),
    (None, DATA, "5b24e81901c8fac084c49a33e57099ef8b4780dc"),
]


class CodecTest(unittest.TestCase):
    def test_reads_a_stream_made_by_hand(self):
        value = gs.from_wire(STORED_VECTOR)
        self.assertEqual(list(value), ["_class", "requestID"])
        self.assertEqual(value["requestID"], "é")
        self.assertEqual(gs.to_json(value), STORED_TEXT)

    def test_writes_quoted_base64_of_a_level_6_zlib_stream(self):
        message = {"_class": "com.tvk.porrel.game.model.request.RequestClientAnalytics",
                   "requestID": "a-b", "note": "é \"q\" \\ \n"}
        wire = gs.to_wire(message)
        self.assertTrue(wire.startswith('"') and wire.endswith('"'))
        packed = base64.b64decode(wire[1:-1], validate=True)
        self.assertEqual(packed[:2], b"\x78\x9c")
        inner = zlib.decompress(packed).decode("utf-8")
        self.assertTrue(inner.startswith('{"_class":'), "compact, tag first")
        self.assertIn('"note":"é \\"q\\" \\\\ \\n"', inner, "only quotes, backslashes, controls")
        self.assertEqual(gs.from_wire(wire), message)

    def test_bad_wire_strings(self):
        self.assertIsNone(gs.from_wire("null"))
        for text in [DATA[1:-1], '"not base64!"', '"' + base64.b64encode(b"plain").decode() + '"',
                     "{}", "", '"' + base64.b64encode(zlib.compress(b"{no json")).decode() + '"']:
            with self.subTest(text=text), self.assertRaises(gs.WireError):
                gs.from_wire(text)

    def test_signature(self):
        for seed, data, expected in SIGNATURES:
            with self.subTest(seed=seed):
                self.assertEqual(gs.signature(seed, data), expected)

    def test_dates(self):
        utc = datetime(2024, 5, 1, 12, 0, 0, 123456, tzinfo=timezone.utc)
        self.assertEqual(gs.format_date(utc), {"$date": "2024-05-01T12:00:00.123+0000"})
        plus8 = datetime(2024, 5, 1, 12, 0, 0, tzinfo=timezone(timedelta(hours=8)))
        self.assertEqual(gs.format_date(plus8), {"$date": "2024-05-01T04:00:00.000+0000"})


LOGIN_CLASS = gs.GAME_REQUEST + "RequestLogin"
ANALYTICS_CLASS = gs.PORREL_REQUEST + "RequestClientAnalytics"


def message(cls, **fields):
    return {"_class": cls, "requestID": str(uuid.uuid4()), "requestSchedule": False,
            "requestScheduledDelay": 0,
            "requestScheduledTime": {"$date": "2024-05-01T12:00:00.000+0800"}, **fields}


def guest_login(device="device-1", language="en"):
    data = gs.to_wire({"_class": gs.PORREL_REQUEST + "RequestLoginData",
                       "requestPlayerLocalTime": {"$date": "2024-05-01T12:00:00.000+0800"},
                       "requestClientVersion": "1.2.3", "requestLanguage": language,
                       "requestEmailAddress": None})
    return message(LOGIN_CLASS, requestLoginPlatform="GUEST", requestLoginUserID=device,
                   requestLoginAccessToken=hashlib.sha1(device.encode()).hexdigest(),
                   requestDevicePlatform="Android", requestDeviceID="id",
                   requestInstallerName="Unknown", requestLoginData=data)


def packet(msg, seed, auth=None, signature=None):
    data = gs.to_wire(msg)
    return gs.to_wire({"requestID": msg["requestID"], "requestMessageData": data,
                       "requestSignature": signature or gs.signature(seed, data),
                       "requestSessionID": None,
                       "requestAuthData": gs.to_wire(auth) if auth else None})


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.client = gs.create_app().test_client()

    def post(self, path, body):
        return self.client.post(path, data=body, content_type="text/plain")

    def send(self, path, msg, seed=None, auth=None, signature=None):
        r = self.post(path, packet(msg, path if seed is None else seed, auth, signature))
        self.assertEqual(r.status_code, 200, r.get_data(as_text=True))
        return gs.from_wire(gs.from_wire(r.get_data(as_text=True))["responseMessageData"])

    def control(self, **settings):
        r = self.client.post("/_control", json=settings)
        self.assertEqual(r.status_code, 200, r.get_data(as_text=True))

    def login(self, **kw):
        request = guest_login(**kw)
        response = self.send(gs.PATH_LOGIN, request)
        return request, response, gs.from_wire(response["responsePlayerData"])

    def test_status_reply(self):
        request = message(gs.GAME_REQUEST + "RequestServerStatus")
        reply = self.send(gs.PATH_STATUS, request)
        self.assertEqual(list(reply)[0], "_class")
        self.assertEqual(reply["_class"], gs.GAME_RESPONSE + "ResponseServerStatus")
        self.assertEqual(reply["requestID"], request["requestID"])
        self.assertEqual(reply["responseStatus"], "SUCCESS")
        self.assertIn("$date", reply["responseServerTime"])
        self.assertFalse(reply["responseServerMaintenance"])
        self.assertEqual(list(reply["responseConfigServerStatus"])[0], "_id")
        recorded = self.client.get("/_requests").get_json()[-1]
        self.assertGreaterEqual(recorded["answerMs"], 0, "the time taken to answer")

    def test_guest_login_then_messages_signed_with_the_player_id(self):
        login, reply, player = self.login(language="th")
        self.assertEqual(reply["_class"], gs.GAME_RESPONSE + "ResponseLogin")
        self.assertEqual(reply["responseStatus"], "SUCCESS")
        self.assertEqual(list(player)[0], "_id")
        self.assertEqual(player["playerLoginPlatforms"], ["GUEST"])
        self.assertEqual((player["playerLanguage"], player["playerClientVersion"]), ("th", "1.2.3"))
        self.assertIn("$date", player["playerLastLoginDate"])

        analytics = message(ANALYTICS_CLASS, requestDataType="LEVEL_START",
                            requestDataSource="LEVEL_3", requestDataAmount=1)
        for _ in range(2):
            reply = self.send(gs.PATH_MESSAGE, analytics, seed=player["_id"], auth=login)
            self.assertEqual(reply["responseStatus"], "SUCCESS")
            self.assertEqual(reply["_class"], gs.PORREL_RESPONSE + "ResponseClientAnalytics")
        _, _, again = self.login()
        self.assertEqual(again["_id"], player["_id"], "the same device is the same player")
        self.assertEqual(again["playerClientAnalytics"], {"LEVEL_START": {"LEVEL_3": 2}})

    def test_rejections(self):
        login, _, player = self.login()
        analytics = message(ANALYTICS_CLASS, requestDataType="t", requestDataSource="s",
                            requestDataAmount=1)
        wrong_token = dict(guest_login(), requestLoginAccessToken="0" * 40)
        cases = [
            ("bad signature", gs.PATH_LOGIN, guest_login(), {"signature": "0" * 40},
             gs.BAD_SIGNATURE_STATUS),
            ("login signed with a player id", gs.PATH_LOGIN, guest_login(),
             {"seed": player["_id"]}, gs.BAD_SIGNATURE_STATUS),
            ("message signed with the path", gs.PATH_MESSAGE, analytics,
             {"seed": gs.PATH_MESSAGE, "auth": login}, gs.BAD_SIGNATURE_STATUS),
            ("message without auth data", gs.PATH_MESSAGE, analytics, {"seed": player["_id"]},
             "ERR_UNAUTHORIZED"),
            ("guest token that is not the id's SHA-1", gs.PATH_LOGIN, wrong_token, {},
             "ERR_AUTHENTICATION_FAILED"),
        ]
        for name, path, msg, kw, status in cases:
            with self.subTest(name):
                self.assertEqual(self.send(path, msg, **kw)["responseStatus"], status)
        recorded = json.loads(self.client.get("/_requests").get_data(as_text=True))
        self.assertEqual([r["signatureValid"] for r in recorded[-5:]],
                         [False, False, False, None, True], "None: no player to check it with")

    def test_unauthorized_once(self):
        login, _, player = self.login()
        analytics = message(ANALYTICS_CLASS, requestDataType="t", requestDataSource="s",
                            requestDataAmount=1)
        self.control(unauthorizedOnce=True)
        first = self.send(gs.PATH_MESSAGE, analytics, seed=player["_id"], auth=login)
        self.assertEqual((first["_class"], first["responseStatus"]),
                         (gs.RESPONSE_UNAUTHORIZED, "ERR_UNAUTHORIZED"))
        second = self.send(gs.PATH_MESSAGE, analytics, seed=player["_id"], auth=login)
        self.assertEqual(second["responseStatus"], "SUCCESS")

    def test_faults_cover_the_next_n_requests(self):
        body = packet(message(gs.GAME_REQUEST + "RequestServerStatus"), gs.PATH_STATUS)
        self.control(fail500=2)
        self.assertEqual([self.post(gs.PATH_STATUS, body).status_code for _ in range(3)],
                         [500, 500, 200])
        self.control(garbage=1, garbageBody="null")
        self.assertEqual(self.post(gs.PATH_STATUS, body).get_data(as_text=True), "null")
        self.control(timeout=1, timeoutSeconds=0.3)
        start = time.monotonic()
        self.assertEqual(self.post(gs.PATH_STATUS, body).status_code, 200)
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        start = time.monotonic()
        self.post(gs.PATH_STATUS, body)
        self.assertLess(time.monotonic() - start, 0.3)
        recorded = json.loads(self.client.get("/_requests").get_data(as_text=True))
        self.assertEqual(len(recorded), 6)
        self.assertEqual({r["body"] for r in recorded}, {body})
        self.assertEqual(self.client.post("/_control", json={"timout": 1}).status_code, 400)

    def test_faults_can_be_kept_to_one_path(self):
        body = packet(message(gs.GAME_REQUEST + "RequestServerStatus"), gs.PATH_STATUS)
        self.control(fail500=1, faultPath=gs.PATH_LOGIN)
        self.assertEqual(self.post(gs.PATH_STATUS, body).status_code, 200)
        self.assertEqual(self.post(gs.PATH_LOGIN, body).status_code, 500)
        self.assertEqual(self.post(gs.PATH_LOGIN, body).status_code, 200)

    def test_server_time(self):
        request = message(gs.GAME_REQUEST + "RequestServerStatus")
        self.control(serverTime="2024-05-01T12:00:00.250+00:00")
        reply = self.send(gs.PATH_STATUS, request)
        self.assertEqual(reply["responseServerTime"], {"$date": "2024-05-01T12:00:00.250+0000"})
        self.control(serverTime=None, serverTimeOffsetMs=-3600000)
        stamp = datetime.fromisoformat(self.send(gs.PATH_STATUS, request)["responseServerTime"]
                                       ["$date"])
        behind = datetime.now(timezone.utc) - stamp
        self.assertAlmostEqual(behind.total_seconds(), 3600, delta=5)
        self.control(dropServerTime=True)
        self.assertNotIn("responseServerTime", self.send(gs.PATH_STATUS, request))

    def test_discovery(self):
        r = self.client.get("/serverList?byip=true&environment=dev")
        details = r.get_json()
        self.assertEqual(details["ips"], ["127.0.0.1"])
        self.assertEqual(details["httpDns"], "")
        self.assertEqual(self.client.get("/serverList").status_code, 400)
        self.control(serverList={"httpDns": "localhost"}, heartbeatStatus=400)
        self.assertEqual(self.client.get("/serverList?byip=true&environment=prod")
                         .get_json()["httpDns"], "localhost")
        self.assertEqual(self.client.head("/heartbeat").status_code, 400)
        self.control(reset=True)
        self.assertEqual(self.client.head("/heartbeat").status_code, 200)

    def test_reply_fields_and_status_config(self):
        request = message(gs.GAME_REQUEST + "RequestServerStatus")
        self.control(replyFields={gs.PATH_STATUS: {"responseStatus": None,
                                                   "responseServerMaintenance": True}},
                     statusConfig={"configMinClientVersions": {"ios": "2.0"}})
        status = self.send(gs.PATH_STATUS, request)
        self.assertIsNone(status["responseStatus"])
        self.assertTrue(status["responseServerMaintenance"])
        self.assertEqual(status["responseConfigServerStatus"]["configMinClientVersions"],
                         {"ios": "2.0"})
        login = self.send(gs.PATH_LOGIN, guest_login())
        self.assertEqual(login["responseStatus"], "SUCCESS", "other paths untouched")

    def test_heartbeats_per_address(self):
        refused = []
        self.client.application.config["GAME"].on_refused = refused.append
        self.control(heartbeatStatus=500, heartbeats={
            "127.0.0.2": 404, "127.0.0.3": {"status": 400, "delay": 0.01}, "127.0.0.4": "refuse"})
        self.assertEqual(refused[-1], {"127.0.0.4"})
        for host, status in [("127.0.0.2", 404), ("127.0.0.3", 400), ("127.0.0.5", 500)]:
            with self.subTest(host=host):
                r = self.client.head("/heartbeat", base_url=f"http://{host}/")
                self.assertEqual(r.status_code, status)
        self.assertEqual(self.client.get("/_requests").get_json()[-1]["host"], "127.0.0.5")
        state = self.client.application.config["GAME"]
        self.assertEqual(state.control.heartbeat_for("127.0.0.9"), (500, 0.0))
        self.control(heartbeats={"127.0.0.2": "stall"})
        self.assertEqual(state.control.heartbeat_for("127.0.0.2"), (None, gs.STALL_SECONDS))
        for bad in [{"127.0.0.1": "refuse"}, {"127.0.0.2": "later"}]:
            r = self.client.post("/_control", json={"heartbeats": bad})
            self.assertEqual(r.status_code, 400, bad)
        self.control(reset=True)
        self.assertEqual(refused[-1], set())

    def test_a_held_heartbeat_answers_when_released(self):
        self.control(heartbeats={"127.0.0.2": {"status": 404, "hold": True}})
        answers = []
        probe = threading.Thread(target=lambda: answers.append(
            self.client.head("/heartbeat", base_url="http://127.0.0.2/").status_code))
        probe.start()
        # Recorded on arrival, answered only on its release.
        for _ in range(400):
            if any(r["path"] == "/heartbeat" for r in self.client.get("/_requests").get_json()):
                break
            probe.join(0.01)
        self.assertEqual(answers, [])
        self.control(release=["127.0.0.2"])
        probe.join(10)
        self.assertEqual(answers, [404])
        r = self.client.head("/heartbeat", base_url="http://127.0.0.2/")
        self.assertEqual(r.status_code, 404, "once released it answers at once")
        self.assertEqual(self.client.post("/_control", json={"release": "127.0.0.2"}).status_code,
                         400)


if __name__ == "__main__":
    unittest.main()
