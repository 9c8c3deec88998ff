// The wire string form checked against an independent reader and writer in Python.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/codec/json_util.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/wire_models.h"

namespace {
using namespace porrel::testing;
using engine::DateTimeKind;
using Tovrin::CodecUtil;
using Tovrin::JsonUtil;

// Standard error is folded into the returned text, so a Python traceback shows up in the failure
// message. If the pipe cannot be opened, status is left as the caller set it, which means the
// caller must start it at a failing value.
std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "cannot start: " + command;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  // pclose waits for the child and gives its wait status, which is zero only for a normal exit
  // with code 0. Reading to the end of the pipe first keeps the child from losing its reader while
  // it is still writing.
  status = pclose(pipe);
  return output;
}

// SHA-1 over the text followed by that text's own MD5, where the text is seed then data. The same
// function signs what is sent and checks what Python signed, so both sides must join the pieces in
// this order.
std::string Sign(const std::string& seed, const std::string& data) {
  std::string s = seed + data;
  return CodecUtil::Sha1(s + CodecUtil::Md5(s));
}

TEST(WireOracle, PythonReadsWhatWeWriteAndWeReadWhatPythonWrites) {
  // With local time fixed eight hours ahead of UTC, 20:00 Local and 12:00 Utc below are the same
  // instant, whatever zone the machine runs in.
  engine::TimeZone::SetLocal(engine::TimeZone::Fixed(engine::TimeSpan(0, 8, 0, 0)));
  LoginData data;
  data.requestID.reset();
  data.requestScheduledTime = engine::DateTime(2024, 3, 5, 20, 0, 0, 250, DateTimeKind::Local);
  data.localTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 250, DateTimeKind::Utc);
  data.clientVersion = "1.2.3";
  data.language = "loc_cn";

  Login login;
  login.requestID = "r-1";
  login.requestScheduledDelay = 1500;
  login.requestScheduledTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 250, DateTimeKind::Utc);
  login.platform = "guest";
  login.userID = "u-1";
  login.token = "tok\xE4\xB8\xAD\"\\\n\xF0\x9F\x98\x80";
  // The messages nest as text: login data inside the login, the login inside the packet. Each
  // inner one must be complete before it is turned into a string.
  login.loginData = *JsonUtil::CompressJsonAsString(data);

  Packet packet;
  packet.requestID = login.requestID;
  packet.requestMessageData = *JsonUtil::CompressJsonAsString(login);
  // The signature covers the exact string stored in the packet, so it has to be computed after
  // that field is set.
  packet.requestSignature = Sign("/requestLogin", *packet.requestMessageData);

  StatusReply reply;
  reply.status = "SUCCESS";
  reply.serverTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 0, DateTimeKind::Utc);
  reply.fruit = Fruit::Apple;
  reply.colour = static_cast<Colour>(9);
  reply.perms = static_cast<Perm>(5);
  reply.ratio = 0.125;
  reply.weight = 2.5f;
  // 4000000000 is above 2147483647, so a reader that goes through a signed 32-bit number would not
  // bring it back.
  reply.count = 4000000000u;
  reply.items = {1, -2, 2147483647};
  reply.blob = {0, 255, 16};
  reply.config = std::make_shared<Config>();
  reply.config->offset = -28800000;
  reply.config->versions = {{"ios", "2.0"}, {"android", "1.0"}};
  reply.maintenance = true;

  // The process id keeps test processes running at the same time out of each other's directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("porrel_wire_oracle_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, which flushes the file before the script opens it.
    std::ofstream out(dir / "cpp_wire.txt");
    out << *packet.requestMessageData << "\n"
        << *JsonUtil::CompressJsonAsString(packet) << "\n"
        << *JsonUtil::CompressJsonAsString(reply) << "\n";
  }
  std::filesystem::path script = SourceDir() / "tests/foundation/codec/wire_oracle.py";
  int status = -1;
  std::string output = RunCommand("python3 " + script.string() + " " + dir.string(), status);
  ASSERT_EQ(status, 0) << output;

  std::ifstream in(dir / "py_wire.txt");
  std::string packetLine, replyLine;
  std::getline(in, packetLine);
  std::getline(in, replyLine);
  std::filesystem::remove_all(dir);

  auto readPacket = JsonUtil::DecompressJson<Packet>(std::string_view(packetLine));
  ASSERT_TRUE(readPacket);
  EXPECT_EQ(readPacket->requestID, "py-1");
  EXPECT_EQ(readPacket->requestSessionID, std::nullopt);
  EXPECT_EQ(readPacket->requestSignature, Sign("/requestLogin", *readPacket->requestMessageData));
  // The text is read as the base type and the cast checks which type came out. A null message also
  // gives a null cast, so one assertion covers both failures.
  auto message =
      JsonUtil::DecompressJson<Request>(std::string_view(*readPacket->requestMessageData));
  auto* readLogin = dynamic_cast<Login*>(message.get());
  ASSERT_NE(readLogin, nullptr);
  EXPECT_EQ(readLogin->requestID, "py-1");
  EXPECT_EQ(readLogin->token, login.token);  // read back from \u escapes
  EXPECT_EQ(readLogin->requestScheduledTime.ToUniversalTime(), login.requestScheduledTime);
  auto readData = JsonUtil::DecompressJson<LoginData>(std::string_view(*readLogin->loginData));
  ASSERT_TRUE(readData);
  EXPECT_EQ(readData->language, "loc_cn");
  EXPECT_EQ(readData->email, std::nullopt);
  EXPECT_EQ(readData->localTime->ToUniversalTime(), *data.localTime);

  auto readReply = JsonUtil::DecompressJson<Reply>(std::string_view(replyLine));
  auto* status2 = dynamic_cast<StatusReply*>(readReply.get());
  ASSERT_NE(status2, nullptr);
  EXPECT_TRUE(status2->maintenance);
  // A date with an offset reads as the same instant in local time.
  EXPECT_EQ(status2->serverTime.kind(), DateTimeKind::Local);
  // The expected reply was built in UTC, so the time is converted back before the two objects are
  // compared as JSON text, a comparison that spans whatever fields ToJson writes.
  status2->serverTime = status2->serverTime.ToUniversalTime();
  EXPECT_EQ(JsonUtil::ToJson(*status2), JsonUtil::ToJson(reply));
  engine::TimeZone::SetLocal(nullptr);
}

}  // namespace
