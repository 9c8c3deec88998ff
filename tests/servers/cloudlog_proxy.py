"""The cloud log peer of the log shipping tests: moto's log service behind a fault-injecting proxy.

moto runs in this process on its own loopback port; the proxy, on the port it prints, forwards
every call to it, unless a scripted fault is due. moto ignores sequence tokens, so the token
answers (invalid token, already accepted) and non-200 answers come from the faults.

  POST /                 the service: forwarded, or answered by the next fault for its target
  POST /_control         {"faults": [...], "credentials": {accessKeyId, secretAccessKey, region}}
                         appends faults; each is {"target": "PutLogEvents", then one of
                         "error" (+ "expectedSequenceToken"), "status", "rejected": true}
  POST /_group?name=N    creates a log group (boto3)
  GET  /_events?group=G&stream=S   the messages stored, oldest first (boto3 get_log_events)
  GET  /_requests        every service call: target, body, signatureMatchesBotocore
"""

import http.client
import http.server
import json
import logging
import socket
import sys
import threading
import urllib.parse

import boto3
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
from moto.server import ThreadedMotoServer

sys.dont_write_bytecode = True
import serving  # noqa: E402

lock = threading.Lock()
faults = []
calls = []
credentials = {"accessKeyId": "", "secretAccessKey": "", "region": "ap-southeast-1"}
moto_port = 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def boto_client():
    return boto3.client("logs", region_name=credentials["region"] or "ap-southeast-1",
                        endpoint_url=f"http://127.0.0.1:{moto_port}",
                        aws_access_key_id="testing", aws_secret_access_key="testing")


def botocore_signature(headers, body):
    """The signature botocore's own signer makes for the request as it arrived."""
    authorization = headers.get("Authorization", "")
    signed = authorization.split("SignedHeaders=")[1].split(",")[0].split(";")
    request = AWSRequest(method="POST", url=f"http://{headers['Host']}/", data=body,
                         headers={name: headers[name] for name in signed if name != "host"})
    request.context["timestamp"] = headers["X-Amz-Date"]
    signer = SigV4Auth(Credentials(credentials["accessKeyId"], credentials["secretAccessKey"]),
                       "logs", credentials["region"])
    canonical = signer.canonical_request(request)
    return signer.signature(signer.string_to_sign(request, canonical), request)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def send(self, status, body, content_type="application/json"):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/_requests":
            with lock:
                return self.send(200, calls)
        if url.path == "/_events":
            try:
                events = boto_client().get_log_events(logGroupName=query["group"][0],
                                                      logStreamName=query["stream"][0],
                                                      startFromHead=True)["events"]
            except boto_client().exceptions.ResourceNotFoundException:
                events = []
            return self.send(200, [e["message"] for e in events])
        return self.send(404, {"error": "no such path"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if url.path == "/_control":
            change = json.loads(body or b"{}")
            with lock:
                faults.extend(change.get("faults", []))
                credentials.update(change.get("credentials", {}))
            return self.send(200, {"faults": len(faults)})
        if url.path == "/_group":
            boto_client().create_log_group(logGroupName=urllib.parse.parse_qs(url.query)["name"][0])
            return self.send(200, {})
        return self.service(body)

    def service(self, body):
        target = self.headers.get("X-Amz-Target", "").split(".")[-1]
        record = {"target": target, "body": json.loads(body or b"null"),
                  "host": self.headers.get("Host")}
        try:
            ours = self.headers.get("Authorization", "").split("Signature=")[1]
            record["signatureMatchesBotocore"] = ours == botocore_signature(self.headers, body)
        except (IndexError, KeyError) as e:
            record["signatureMatchesBotocore"] = False
            record["signatureProblem"] = repr(e)
        with lock:
            calls.append(record)
            fault = next((f for f in faults if f.get("target", "PutLogEvents") == target), None)
            if fault:
                faults.remove(fault)
        if fault and "error" in fault:
            answer = {"__type": "com.amazonaws.logs#" + fault["error"],
                      "message": fault.get("message", "scripted fault")}
            if "expectedSequenceToken" in fault:
                answer["expectedSequenceToken"] = fault["expectedSequenceToken"]
            return self.send(400, answer, "application/x-amz-json-1.1")
        if fault and "status" in fault:
            return self.send(fault["status"], {}, "application/x-amz-json-1.1")

        forward = http.client.HTTPConnection("127.0.0.1", moto_port, timeout=10)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("connection",)}
        forward.request("POST", "/", body=body, headers=headers)
        reply = forward.getresponse()
        data = reply.read()
        forward.close()
        if fault and fault.get("rejected") and reply.status == 200:
            answer = json.loads(data or b"{}")
            answer["rejectedLogEventsInfo"] = {"tooOldLogEventEndIndex": 1}
            data = json.dumps(answer).encode()
        return self.send(reply.status, data, reply.getheader("Content-Type", "application/json"))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    global moto_port
    args = serving.arguments(__doc__.splitlines()[0]).parse_args()
    logging.getLogger("werkzeug").setLevel(logging.ERROR)  # moto's request lines
    moto_port = free_port()
    moto = ThreadedMotoServer(ip_address="127.0.0.1", port=moto_port, verbose=False)
    moto.start()
    try:
        serving.run(Server(("127.0.0.1", args.port), Handler), args.stop_on_stdin_close)
    finally:
        moto.stop()


if __name__ == "__main__":
    main()
