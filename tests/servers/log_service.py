"""A loopback cloud log service: log groups, streams and events over the service's JSON protocol.

It answers CreateLogGroup, CreateLogStream, PutLogEvents and DescribeLogStreams as the real
service does, sequence tokens included: a stream's first batch carries no token, every later
one the token the last answer gave, and a batch sent again with the token it was accepted with
is "already accepted". Every call's signature (AWS Signature Version 4) is checked with
botocore's own signer over the request as it arrived, its real path and query included; a call
signed otherwise, or by an unknown key, is refused as the real service refuses it.

  POST /                the service; the operation is the X-Amz-Target header's
  POST /_control        {"credentials": {"accessKeyId", "secretAccessKey", "region"},
                         "groups": [names to create], "faults": [...]}; faults are appended.
                        A fault is taken by the next call of its "target" (PutLogEvents when
                        none is given) and is one of:
                          {"error": type, "message": ..., "expectedSequenceToken": ...}
                                              a 400 naming that error (fields sent as given)
                          {"status": n}       that status with an empty JSON object
                          {"reply": any, "status": n}   that JSON, as it stands (default 400)
                          {"repeat": text, "times": n, "prefix", "suffix", "status": n}
                                              the body: prefix, text n times, suffix
                          {"token": any}      the call is served, its answer's token replaced
                          {"rejected": true}  the call is served; its answer says an event was
                                              refused (the event is not stored)
                          {"stall": seconds}  no answer for that long, then the connection ends
  GET  /_events?group=G&stream=S   the messages stored in that stream, oldest first
  GET  /_token?group=G&stream=S    the token its next batch must carry (null for none)
  GET  /_streams?group=G           the names of the group's streams
  GET  /_requests       every call: target, path, body, signatureValid (and why not)
  POST /_sign           {"method", "url", "headers": [[name, value], ...], "body", "time"}:
                        botocore's canonical request and signature for it, with the
                        credentials in force

Without /_control the credentials come from the environment (LOG_SERVICE_ACCESS_KEY_ID,
LOG_SERVICE_SECRET_ACCESS_KEY, LOG_SERVICE_REGION) and the groups from --group.
"""

import json
import os
import secrets
import sys
import threading
import urllib.parse

from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest, HTTPHeaders
from botocore.credentials import Credentials

sys.dont_write_bytecode = True
import serving  # noqa: E402

CONTENT_TYPE = "application/x-amz-json-1.1"
TARGET_PREFIX = "Logs_20140328."
MAX_BATCH_BYTES = 1_048_576
MAX_EVENT_BYTES = 262_144
EVENT_OVERHEAD = 26

lock = threading.Lock()
credentials = {
    "accessKeyId": os.environ.get("LOG_SERVICE_ACCESS_KEY_ID", ""),
    "secretAccessKey": os.environ.get("LOG_SERVICE_SECRET_ACCESS_KEY", ""),
    "region": os.environ.get("LOG_SERVICE_REGION", "ap-southeast-1"),
}
groups = {}  # name -> {stream name -> Stream}
faults = []
calls = []


class Stream:
    def __init__(self):
        self.events = []  # messages, oldest first
        self.token = None  # the token the next batch must carry; None before the first
        self.last = None  # (token it carried, batch) of the last accepted batch
        self.stored_bytes = 0


class Refusal(Exception):
    def __init__(self, status, error, message, **fields):
        super().__init__(message)
        self.status = status
        self.answer = {"__type": "com.amazonaws.logs#" + error, "message": message, **fields}


def new_token():
    return str(secrets.randbelow(10 ** 56)).zfill(56)


def signer():
    return SigV4Auth(Credentials(credentials["accessKeyId"], credentials["secretAccessKey"]),
                     "logs", credentials["region"])


def botocore_signature(method, url, headers, body, time):
    """botocore's canonical request and signature of a request as it stands."""
    request = AWSRequest(method=method, url=url, data=body, headers=HTTPHeaders())
    for name, value in headers:
        request.headers.add_header(name, value)
    request.context["timestamp"] = time
    auth = signer()
    canonical = auth.canonical_request(request)
    return canonical, auth.signature(auth.string_to_sign(request, canonical), request)


def check_signature(handler, body):
    """None when the call is signed by the known key as botocore signs it, else the refusal."""
    authorization = handler.headers.get("Authorization", "")
    fields = {}
    if authorization.startswith("AWS4-HMAC-SHA256 "):
        for part in authorization[len("AWS4-HMAC-SHA256 "):].split(","):
            name, _, value = part.strip().partition("=")
            fields[name] = value
    scope = fields.get("Credential", "").split("/")
    if len(scope) != 5 or "SignedHeaders" not in fields or "Signature" not in fields:
        return Refusal(400, "IncompleteSignatureException", "The request signature is incomplete.")
    if scope[0] != credentials["accessKeyId"] or not credentials["accessKeyId"]:
        return Refusal(400, "UnrecognizedClientException",
                       "The security token included in the request is invalid.")
    time = handler.headers.get("X-Amz-Date", "")
    signed = fields["SignedHeaders"].split(";")
    if (scope[1] != time[:8] or scope[2] != credentials["region"] or scope[3] != "logs"
            or scope[4] != "aws4_request" or "host" not in signed or "x-amz-date" not in signed):
        return Refusal(403, "InvalidSignatureException", "Credential should be scoped correctly.")
    headers = [(name, value) for name, value in handler.headers.items()
               if name.lower() in signed]
    if sorted({name.lower() for name, _ in headers}) != sorted(signed):
        return Refusal(403, "InvalidSignatureException", "A signed header is missing.")
    url = "http://" + handler.headers.get("Host", "") + handler.path
    _, expected = botocore_signature(handler.command, url, headers, body, time)
    if expected != fields["Signature"]:
        return Refusal(403, "InvalidSignatureException",
                       "The request signature we calculated does not match the signature you "
                       "provided.")
    return None


def text_field(request, name):
    value = request.get(name)
    if not isinstance(value, str) or not value:
        raise Refusal(400, "InvalidParameterException", f"{name} is missing or not a text.")
    return value


def find_group(request):
    name = text_field(request, "logGroupName")
    if name not in groups:
        raise Refusal(400, "ResourceNotFoundException", "The specified log group does not exist.")
    return name, groups[name]


def find_stream(request):
    _, streams = find_group(request)
    name = text_field(request, "logStreamName")
    if name not in streams:
        raise Refusal(400, "ResourceNotFoundException", "The specified log stream does not exist.")
    return streams[name]


def create_log_group(request):
    name = text_field(request, "logGroupName")
    if name in groups:
        raise Refusal(400, "ResourceAlreadyExistsException", "The specified log group already exists")
    groups[name] = {}
    return {}


def create_log_stream(request):
    _, streams = find_group(request)
    name = text_field(request, "logStreamName")
    if name in streams:
        raise Refusal(400, "ResourceAlreadyExistsException",
                      "The specified log stream already exists")
    streams[name] = Stream()
    return {}


def describe_log_streams(request):
    _, streams = find_group(request)
    prefix = request.get("logStreamNamePrefix", "")
    return {"logStreams": [
        {"logStreamName": name, "storedBytes": stream.stored_bytes,
         **({"uploadSequenceToken": stream.token} if stream.token else {})}
        for name, stream in sorted(streams.items()) if name.startswith(prefix)]}


def put_log_events(request, rejected=False):
    stream = find_stream(request)
    events = request.get("logEvents")
    if not isinstance(events, list) or not events:
        raise Refusal(400, "InvalidParameterException", "logEvents is missing or empty.")
    size = 0
    for event in events:
        if (not isinstance(event, dict) or not isinstance(event.get("message"), str)
                or not event["message"] or type(event.get("timestamp")) is not int):
            raise Refusal(400, "InvalidParameterException",
                          "Each log event needs a timestamp and a message.")
        event_size = len(event["message"].encode()) + EVENT_OVERHEAD
        if event_size > MAX_EVENT_BYTES:
            raise Refusal(400, "InvalidParameterException", "Log event too large.")
        size += event_size
    if size > MAX_BATCH_BYTES:
        raise Refusal(400, "InvalidParameterException", "Batch too large.")
    token = request.get("sequenceToken")
    if stream.last is not None and stream.last == (token, events):
        raise Refusal(400, "DataAlreadyAcceptedException",
                      "The given batch of log events has already been accepted. The next batch "
                      f"can be sent with sequenceToken: {stream.token}",
                      expectedSequenceToken=stream.token)
    if token != stream.token:
        raise Refusal(400, "InvalidSequenceTokenException",
                      "The given sequenceToken is invalid. The next expected sequenceToken is: "
                      f"{stream.token}", expectedSequenceToken=stream.token)
    answer = {}
    if rejected:
        answer["rejectedLogEventsInfo"] = {"tooOldLogEventEndIndex": len(events)}
    else:
        stream.events.extend(event["message"] for event in events)
        stream.stored_bytes += size
    stream.last = (token, events)
    stream.token = new_token()
    answer["nextSequenceToken"] = stream.token
    return answer


OPERATIONS = {
    "CreateLogGroup": create_log_group,
    "CreateLogStream": create_log_stream,
    "DescribeLogStreams": describe_log_streams,
    "PutLogEvents": put_log_events,
}


class Handler(serving.Handler):
    def send(self, status, body, content_type="application/json"):
        super().send(status, body if isinstance(body, bytes) else json.dumps(body).encode(),
                     content_type)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/_requests":
            with lock:
                return self.send(200, calls)
        if url.path == "/_streams":
            with lock:
                return self.send(200, sorted(groups.get(query.get("group", [""])[0], {})))
        if url.path in ("/_events", "/_token"):
            with lock:
                stream = groups.get(query.get("group", [""])[0], {}).get(
                    query.get("stream", [""])[0])
                if url.path == "/_token":
                    return self.send(200, stream.token if stream else None)
                return self.send(200, list(stream.events) if stream else [])
        return self.send(404, {"error": "no such path"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if url.path == "/_control":
            change = json.loads(body or b"{}")
            with lock:
                credentials.update(change.get("credentials", {}))
                for name in change.get("groups", []):
                    groups.setdefault(name, {})
                faults.extend(change.get("faults", []))
            return self.send(200, {"faults": len(faults)})
        if url.path == "/_sign":
            asked = json.loads(body or b"{}")
            with lock:
                canonical, signature = botocore_signature(
                    asked["method"], asked["url"], asked["headers"], asked["body"].encode(),
                    asked["time"])
            return self.send(200, {"canonicalRequest": canonical, "signature": signature})
        return self.service(body)

    def service(self, body):
        target = self.headers.get("X-Amz-Target", "")
        operation = target[len(TARGET_PREFIX):] if target.startswith(TARGET_PREFIX) else ""
        try:
            parsed = json.loads(body)
        except ValueError:
            parsed = body.decode("utf-8", "replace")
        record = {"target": operation, "path": self.path, "body": parsed}
        with lock:
            refusal = check_signature(self, body)
            record["signatureValid"] = refusal is None
            if refusal:
                record["signatureProblem"] = refusal.answer["message"]
            calls.append(record)
            fault = None
            if refusal is None:
                fault = next((f for f in faults if f.get("target", "PutLogEvents") == operation),
                             None)
                if fault:
                    faults.remove(fault)
        if refusal:
            return self.send(refusal.status, refusal.answer, CONTENT_TYPE)
        if fault and "stall" in fault:
            serving.pause(fault["stall"])
            self.close_connection = True
            return None
        if fault and "error" in fault:
            answer = {"__type": "com.amazonaws.logs#" + fault["error"],
                      **{k: v for k, v in fault.items() if k not in ("error", "target")}}
            answer.setdefault("message", "a fault asked for")
            return self.send(400, answer, CONTENT_TYPE)
        if fault and "reply" in fault:
            return self.send(fault.get("status", 400), fault["reply"], CONTENT_TYPE)
        if fault and "repeat" in fault:
            data = (fault.get("prefix", "") + fault["repeat"] * fault["times"]
                    + fault.get("suffix", "")).encode()
            return self.send(fault.get("status", 200), data, CONTENT_TYPE)
        if fault and "status" in fault:
            return self.send(fault["status"], {}, CONTENT_TYPE)
        if operation not in OPERATIONS or not isinstance(parsed, dict):
            return self.send(400, {"__type": "com.amazonaws.logs#InvalidAction",
                                   "message": "unknown operation " + target}, CONTENT_TYPE)
        try:
            with lock:
                if operation == "PutLogEvents":
                    answer = put_log_events(parsed, bool(fault and fault.get("rejected")))
                else:
                    answer = OPERATIONS[operation](parsed)
        except Refusal as refused:
            return self.send(refused.status, refused.answer, CONTENT_TYPE)
        if fault and "token" in fault:
            answer["nextSequenceToken"] = fault["token"]
        return self.send(200, answer, CONTENT_TYPE)


def main():
    parser = serving.arguments(__doc__.splitlines()[0])
    parser.add_argument("--group", action="append", default=[],
                        help="a log group that exists from the start")
    args = parser.parse_args()
    for name in args.group:
        groups[name] = {}
    serving.run(serving.QuietServer(("127.0.0.1", args.port), Handler), args.stop_on_stdin_close)


if __name__ == "__main__":
    main()
