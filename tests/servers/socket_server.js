// The Socket.IO peer of the socket transport tests: the real npm "socket.io" server, speaking
// the older protocol generation too (allowEIO3), on 127.0.0.1 only.
//
// It prints "PORT <n>" once it listens. Every request event ("requestServerStatus",
// "requestLogin", "requestMessage") carries one packet in wire string form; the packet is
// decoded with Node's zlib, its signature checked with Node's crypto against the socket id as
// seed, and answered with a reply packet on "responseLogin" (for a login) or "responseMessage".
//
//   POST /_control   JSON settings, merged; answers the settings in force:
//                    delayMs (reply that much later), drop (no replies), status (the reply's
//                    responseStatus), loginReplyClass (the class of a login reply),
//                    disconnect: true (server-side disconnect of every socket, once),
//                    restartMs: n (stop listening, close every connection, listen again on
//                    the same port n ms later, once), pingIntervalMs and pingTimeoutMs (from
//                    now on, a client that does not ping within their sum is dropped, whatever
//                    interval it was told at its handshake), stallMs: n (stop reading from
//                    every client for n ms, so pings go unanswered)
//   GET  /_log       JSON {connections, packets, disconnects} of everything seen
//
// Options: --port N, --ping-interval MS, --ping-timeout MS, --stop-on-stdin-close, and
// --tls DIR to serve over TLS with the server.pem and server.key in DIR (made by the echo
// server's certificate maker).

"use strict";

const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const https = require("https");
const path = require("path");
const zlib = require("zlib");
function requireInstalled(name) {
  try {
    return require(name);
  } catch (error) {
    if (error.code !== "MODULE_NOT_FOUND") throw error;
    console.error(`socket_server.js: the npm package "${name}" is missing from ` +
                  "tests/servers/node_modules: scripts/setup installs it (npm ci there)");
    process.exit(1);
  }
}
const { Server } = requireInstalled("socket.io");

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}

const settings = { delayMs: 0, drop: false, status: "SUCCESS", loginReplyClass: null };
const log = { connections: [], packets: [], disconnects: [] };

function toWire(value) {
  const packed = zlib.deflateSync(Buffer.from(JSON.stringify(value), "utf8"));
  return JSON.stringify(packed.toString("base64"));
}

function fromWire(text) {
  const outer = JSON.parse(text);
  if (outer === null) return null;
  if (typeof outer !== "string") throw new Error("not a JSON string");
  return JSON.parse(zlib.inflateSync(Buffer.from(outer, "base64")).toString("utf8"));
}

function signature(seed, data) {
  const text = (seed || "") + data;
  const md5 = crypto.createHash("md5").update(text, "utf8").digest("hex");
  return crypto.createHash("sha1").update(text + md5, "utf8").digest("hex");
}

function wireDate(moment) {
  const iso = moment.toISOString();  // yyyy-MM-ddTHH:mm:ss.fffZ
  return { $date: iso.slice(0, 23) + "+0000" };
}

function reply(requestMessage, replyClass) {
  return {
    _class: replyClass,
    responseID: crypto.randomUUID(),
    requestID: requestMessage ? requestMessage.requestID : null,
    responseStatus: settings.status,
    responseServerTime: wireDate(new Date()),
  };
}

const tlsIndex = process.argv.indexOf("--tls");
const tls = tlsIndex >= 0 ? process.argv[tlsIndex + 1] : null;
const handle = (req, res) => {
  let body = "";
  req.on("data", (chunk) => (body += chunk));
  req.on("end", () => {
    const answer = (value) => {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(value));
    };
    if (req.url === "/_log") return answer(log);
    if (req.url !== "/_control") {
      res.writeHead(404);
      return res.end();
    }
    const change = body ? JSON.parse(body) : {};
    const { disconnect, restartMs, pingIntervalMs, pingTimeoutMs, stallMs, ...kept } = change;
    Object.assign(settings, kept);
    answer(settings);
    if (disconnect) io.disconnectSockets(true);
    if (pingIntervalMs !== undefined || pingTimeoutMs !== undefined) {
      if (pingIntervalMs !== undefined) io.engine.opts.pingInterval = pingIntervalMs;
      if (pingTimeoutMs !== undefined) io.engine.opts.pingTimeout = pingTimeoutMs;
      for (const client of Object.values(io.engine.clients)) client.resetPingTimeout();
    }
    if (restartMs !== undefined) restart(restartMs);
    if (stallMs !== undefined) stall(stallMs);
  });
};
const httpServer = tls ? https.createServer({
  cert: fs.readFileSync(path.join(tls, "server.pem")),
  key: fs.readFileSync(path.join(tls, "server.key")),
}, handle) : http.createServer(handle);

const io = new Server(httpServer, {
  allowEIO3: true,
  transports: ["websocket"],
  pingInterval: option("--ping-interval", 25000),
  pingTimeout: option("--ping-timeout", 20000),
});

io.on("connection", (socket) => {
  log.connections.push({ socketId: socket.id, sid: socket.conn.id, protocol: socket.conn.protocol });
  socket.on("disconnect", (reason) => log.disconnects.push(reason));
  for (const event of ["requestServerStatus", "requestLogin", "requestMessage"]) {
    socket.on(event, (text) => onRequest(socket, event, text));
  }
});

function onRequest(socket, event, text) {
  const record = { event, argumentType: typeof text, seed: socket.id };
  log.packets.push(record);
  let message = null;
  try {
    const packet = fromWire(text);
    message = fromWire(packet.requestMessageData);
    record.requestID = packet.requestID;
    record.class = message._class;
    record.signatureValid =
        packet.requestSignature === signature(socket.id, packet.requestMessageData) &&
        packet.requestID === message.requestID;
  } catch (e) {
    record.error = String(e);
    return;
  }
  if (settings.drop) return;
  const isLogin = event === "requestLogin";
  const replyClass = isLogin ? settings.loginReplyClass || "com.tvk.game.model.response.ResponseLogin"
                             : "com.tvk.porrel.game.model.response.ResponseClientAnalytics";
  const packet = { responseMessageData: toWire(reply(message, replyClass)) };
  setTimeout(() => socket.emit(isLogin ? "responseLogin" : "responseMessage", toWire(packet)),
             settings.delayMs);
}

// A server that hears nothing for a while (the TCP stream of each WebSocket is paused).
function stall(ms) {
  for (const client of Object.values(io.engine.clients)) {
    const stream = client.transport.socket && client.transport.socket._socket;
    if (!stream) continue;
    stream.pause();
    setTimeout(() => stream.resume(), ms);
  }
}

// A server that goes away and comes back on the same port.
function restart(ms) {
  const port = httpServer.address().port;
  httpServer.close();
  httpServer.closeAllConnections();
  for (const client of Object.values(io.engine.clients)) client.close(true);
  const listen = () => httpServer.listen(port, "127.0.0.1");
  // Another process may hold the port for a moment; the peer keeps trying.
  httpServer.once("error", () => setTimeout(listen, 50));
  setTimeout(listen, ms);
}

httpServer.listen(option("--port", 0), "127.0.0.1", () => {
  process.stdout.write(`PORT ${httpServer.address().port}\n`);
});

if (process.argv.includes("--stop-on-stdin-close")) {
  process.stdin.on("end", () => process.exit(0));
  process.stdin.on("close", () => process.exit(0));
  process.stdin.resume();
}
process.on("SIGTERM", () => process.exit(0));
