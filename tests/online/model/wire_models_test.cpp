/*
 * Builds requests and responses, signs them, wraps them in packets, writes them to text or bytes
 * and reads them back. A message goes into a packet, ToData turns the packet into text, and
 * FromData followed by GetMessage returns a pointer to the base type, which the tests cast down to
 * see whether the concrete class survived. Later tests read models straight from JSON to see how
 * absent fields are kept apart from defaults. The engine's UTC clock is shared state: the one test
 * that replaces it also puts it back.
 */
#include <gtest/gtest.h>

#include "foundation/codec/codec_util.h"
#include "foundation/codec/json_util.h"
#include "online/model/game_messages.h"
#include "tests/support/engine_fixture.h"

namespace {
namespace tvk = com::tvk;
using engine::DateTime;
using tvk::common::model::request::RequestMessage;
using tvk::common::model::request::RequestPacket;
using tvk::common::model::response::ResponseMessage;
using tvk::common::model::response::ResponsePacket;
using tvk::game::model::config::ConfigServerStatus;
using tvk::game::model::request::RequestLogin;
using tvk::game::model::response::ResponseLogin;
using tvk::porrel::game::model::Player;
using tvk::porrel::game::model::request::RequestClientAnalytics;

class WireModelsTest : public porrel::testing::EngineTest {};

RequestLogin Login() {
  return RequestLogin("GUEST", "u1", "tok", "LinuxPlayer", "dev", "Unknown", {});
}

TEST_F(WireModelsTest, MessagesGetFreshIdsAndPacketsCarryThem) {
  RequestClientAnalytics a("LEVEL_START", "LEVEL_1", 1), b("LEVEL_START", "LEVEL_1", 1);
  ASSERT_TRUE(a.requestID && b.requestID);
  EXPECT_NE(*a.requestID, *b.requestID);
  EXPECT_EQ(a.requestID->size(), 36u);
  EXPECT_EQ(RequestPacket(a, "/requestMessage").requestID, a.requestID);
  EXPECT_EQ(a._class, RequestClientAnalytics::kName);
}

TEST_F(WireModelsTest, ScheduledDelay) {
  // With the clock held still, the two scheduled times can differ only by the delay. A running
  // clock could add the time between the calls to the exact 1500 expected below.
  DateTime::SetUtcClock([] { return DateTime(2026, 1, 2, 3, 4, 5).ticks(); });
  RequestClientAnalytics m("t", "s", 1);
  // A negative delay counts as none: -5 is stored as 0 and the schedule flag stays off.
  m.SetScheduledDelay(-5);
  EXPECT_FALSE(m.requestSchedule);
  EXPECT_EQ(m.requestScheduledDelay, 0);
  const DateTime built = m.requestScheduledTime;
  m.SetScheduledDelay(1500);
  EXPECT_TRUE(m.requestSchedule);
  EXPECT_EQ(m.requestScheduledDelay, 1500);
  EXPECT_EQ((m.requestScheduledTime - built).totalMilliseconds(), 1500);
  DateTime::SetUtcClock({});
}

TEST_F(WireModelsTest, SignatureFollowsTheSeed) {
  RequestLogin login = Login();
  RequestPacket byPath(login, "/requestLogin");
  // Same message, other seed, so the signature depends on more than the message data.
  RequestPacket byPlayer(login, "player-1", login.ToData());
  ASSERT_TRUE(byPath.requestSignature);
  EXPECT_EQ(byPath.requestSignature->size(), 40u);
  EXPECT_NE(byPath.requestSignature, byPlayer.requestSignature);
  // The seed is not kept in the packet, so whoever checks it must supply the same one. With s =
  // seed + data, the signature is Sha1(s + Md5(s)), 40 hex digits for the 20 bytes of SHA-1.
  const std::string s = "/requestLogin" + *byPath.requestMessageData;
  EXPECT_EQ(*byPath.requestSignature, Tovrin::CodecUtil::Sha1(s + Tovrin::CodecUtil::Md5(s)));
  EXPECT_TRUE(byPath.IsSignatureValid("/requestLogin"));
  EXPECT_FALSE(byPath.IsSignatureValid("player-1"));
  EXPECT_FALSE(byPath.requestAuthData);
  EXPECT_FALSE(byPath.requestSessionID);

  // Without a message there is nothing to sign, and both calls answer false instead of throwing.
  RequestPacket empty;
  EXPECT_FALSE(empty.GenerateSignature("x"));
  EXPECT_FALSE(empty.IsSignatureValid("x"));
}

TEST_F(WireModelsTest, PacketsRoundTripToTheConcreteClass) {
  RequestLogin login = Login();
  auto packet = RequestPacket::FromData(*RequestPacket(login, "/requestLogin").ToData());
  ASSERT_TRUE(packet);
  auto back = std::dynamic_pointer_cast<RequestLogin>(packet->GetMessage());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->requestLoginUserID, "u1");
  EXPECT_EQ(back->requestID, login.requestID);

  // The reply takes over the request's id, which is how it can later be matched to it.
  ResponseLogin reply("SUCCESS", &login);
  reply.responsePlayerData = Player("p1").ToData();
  auto read = ResponsePacket::FromData(*ResponsePacket(reply).ToData())->GetMessage();
  auto typed = std::dynamic_pointer_cast<ResponseLogin>(read);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->requestID, login.requestID);
  EXPECT_FALSE(typed->responseServerTime) << "absent stays absent";
  EXPECT_EQ(Player::FromData(typed->responsePlayerData)->_id, "p1");

  auto bytes = reply.ToByteData();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(std::dynamic_pointer_cast<ResponseLogin>(ResponseMessage::FromByteData(*bytes)));
  // The JSON text null gives a null packet and no exception, so callers must test the pointer.
  EXPECT_EQ(ResponsePacket::FromData("null"), nullptr);
}

TEST_F(WireModelsTest, SuccessIsNoStatusOrExactlySuccess) {
  const struct {
    std::optional<std::string> status;
    bool success;
  } cases[] = {
      {std::nullopt, true}, {"SUCCESS", true}, {"success", false}, {"ERR_UNAUTHORIZED", false}};
  for (const auto& c : cases) {
    ResponseLogin reply(engine::serial::blank);
    reply.responseStatus = c.status;
    EXPECT_EQ(reply.IsResponseSuccess(), c.success) << c.status.value_or("(none)");
  }
}

// Reading leaves absent fields empty while the constructor fills in defaults, so a field that was
// not sent can be told from one with a default value.
TEST_F(WireModelsTest, ReadModelsGetOnlyWhatTheJsonHolds) {
  auto player = Tovrin::JsonUtil::FromJson<Player>(R"({"_id":"p"})");
  EXPECT_FALSE(player->playerLastLoginDate);
  EXPECT_FALSE(player->playerClientVersion);
  Player built("p");
  EXPECT_EQ(built.playerLastLoginDate, DateTime());
  EXPECT_TRUE(built.playerClientAnalytics.empty());
}

TEST_F(WireModelsTest, ConfigVersionsByPlatform) {
  auto config = Tovrin::JsonUtil::FromJson<ConfigServerStatus>(
      R"({"_id":"com.tvk.game.model.config.ConfigServerStatus","configMinClientVersions":{"ios":"1.2"}})");
  // The map has an ios entry only, so the general lookup finds nothing here while the iOS one
  // gives 1.2.
  EXPECT_FALSE(config->configMinClientVersion());
  EXPECT_EQ(config->configMinIOSClientVersion(), "1.2");
  EXPECT_FALSE(ConfigServerStatus().configMinClientVersion()) << "no map at all";
  EXPECT_EQ(ConfigServerStatus()._id, ConfigServerStatus::kName);
}

}  // namespace
