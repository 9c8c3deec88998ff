/*
 * Holds the out-of-line parts of the player and config models and registers the concrete types of
 * the protocol with the serializer. The decoders turn wire strings into objects, and the
 * registrations at the end connect type names, such as those found in `_class` tags, to the
 * classes that Describe lays out.
 */
#include "foundation/codec/json_util.h"
#include "online/model/game_messages.h"
#include "online/model/season_counter.h"

namespace com::tvk::porrel::game::model {

// Sets three dates to a default DateTime, so they are present though they hold no real moment.
// playerLocalTimeOffsetUpdated is left absent, as are all four dates in a Blank player.
Player::Player(std::string id, std::string_view, std::string_view)
    : _id(std::move(id)),
      playerCreatedDate(engine::DateTime()),
      playerLastLoginDate(engine::DateTime()),
      playerUpdatedDate(engine::DateTime()) {}

std::shared_ptr<Player> Player::FromData(std::optional<std::string_view> text) {
  // Only an absent text gives null at this point; an empty string is present and goes to the
  // decoder.
  return text ? Tovrin::JsonUtil::DecompressJson<Player>(*text) : nullptr;
}

}  // namespace com::tvk::porrel::game::model

namespace com::tvk::porrel::game::model::config {

// Takes a plain view, unlike Player::FromData, so a caller holding an absent Text must test it
// before the call.
std::shared_ptr<GameConfig> GameConfig::FromData(std::string_view text) {
  return Tovrin::JsonUtil::DecompressJson<GameConfig>(text);
}

}  // namespace com::tvk::porrel::game::model::config

namespace {
namespace tvk = com::tvk;
// The packets and concrete messages are listed, but not RequestMessage and ResponseMessage, which
// are described as abstract. A new message class needs its own line here to be found by its tag.
ENGINE_SERIAL_REGISTER(tvk::common::model::request::RequestPacket);
ENGINE_SERIAL_REGISTER(tvk::common::model::response::ResponsePacket);
ENGINE_SERIAL_REGISTER(tvk::game::model::config::ConfigServerStatus);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::Player);
ENGINE_SERIAL_REGISTER(tvk::game::model::request::RequestServerStatus);
ENGINE_SERIAL_REGISTER(tvk::game::model::request::RequestLogin);
ENGINE_SERIAL_REGISTER(tvk::game::model::request::RequestBindLogin);
ENGINE_SERIAL_REGISTER(tvk::game::model::request::RequestUnbindLogin);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::request::RequestClientAnalytics);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::request::RequestLoginData);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::request::RequestSetFCMToken);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::request::RequestGameConfig);
ENGINE_SERIAL_REGISTER(tvk::game::model::response::ResponseServerStatus);
ENGINE_SERIAL_REGISTER(tvk::game::model::response::ResponseLogin);
// The alias stands for one instance of EmptyResponse. The template itself has no name to register,
// so each such reply is entered separately.
ENGINE_SERIAL_REGISTER(tvk::game::model::response::ResponseUnauthorized);
ENGINE_SERIAL_REGISTER(tvk::game::model::response::ResponseUnbindLogin);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::response::ResponseClientAnalytics);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::response::ResponseSetFCMToken);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::response::ResponseGameConfig);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::config::ConfigMain);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::config::ConfigPrivate);
ENGINE_SERIAL_REGISTER(tvk::porrel::game::model::config::GameConfig);
ENGINE_SERIAL_REGISTER(tvk::common::model::leaderboard::LeaderboardPlayer);
ENGINE_SERIAL_REGISTER(tvk::common::model::config::SeasonCounter);
}  // namespace
