/*
 * Models one player account as data that converts to and from a wire string. Describe maps the
 * members to their keys; ToData writes them and FromData rebuilds the object through the Blank
 * constructor. Player has no type tag of its own, so the reader must already know that the text
 * holds a player.
 */
#pragma once

// The player account as the server sends it in a login reply.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/date_time.h"
#include "online/model/wire.h"

namespace com::tvk::porrel::game::model {

using common::model::Text;
using OptionalDate = std::optional<engine::DateTime>;

class Player : public common::model::Model {
 public:
  Text _id;
  bool playerStaff = false;
  std::vector<std::string> playerLoginPlatforms;
  int32_t playerCohort = 0;
  int32_t playerRetentionDay = 0;
  // Optional, so that a date missing from the text can be told from a real one. The constructor
  // that takes an id fills this and the next two with default values, so presence alone does not
  // prove a recorded date.
  OptionalDate playerCreatedDate;
  OptionalDate playerLastLoginDate;
  OptionalDate playerUpdatedDate;
  Text playerClientVersion;
  Text playerLanguage;
  Text playerEmailAddress;
  int32_t playerLocalTimeOffset = 0;
  OptionalDate playerLocalTimeOffsetUpdated;
  // Two levels of names lead to a 64-bit number. Use find for reading: operator[] inserts an empty
  // inner map or a zero for an unknown name and so changes the player.
  std::map<std::string, std::map<std::string, int64_t>> playerClientAnalytics;

  // Leaves the id and the dates absent and the numbers at zero until the reader fills them.
  explicit Player(engine::serial::Blank b) : Model(b) {}
  // Name and avatar are taken and not kept.
  explicit Player(std::string id, std::string_view name = {}, std::string_view avatar = {});

  // Null for none.
  static std::shared_ptr<Player> FromData(std::optional<std::string_view> text);
  Text ToData() const { return common::model::ToWireString(*this); }

  static void Describe(engine::serial::TypeBuilder<Player>& d) {
    // Written out in full because this class has no kName; the keys below must match the text
    // exactly.
    d.Name("com.tvk.porrel.game.model.Player")
        .Base<Model>()
        .Field("_id", &Player::_id)
        .Field("playerStaff", &Player::playerStaff)
        .Field("playerLoginPlatforms", &Player::playerLoginPlatforms)
        .Field("playerCohort", &Player::playerCohort)
        .Field("playerRetentionDay", &Player::playerRetentionDay)
        .Field("playerCreatedDate", &Player::playerCreatedDate)
        .Field("playerLastLoginDate", &Player::playerLastLoginDate)
        .Field("playerUpdatedDate", &Player::playerUpdatedDate)
        .Field("playerClientVersion", &Player::playerClientVersion)
        .Field("playerLanguage", &Player::playerLanguage)
        .Field("playerEmailAddress", &Player::playerEmailAddress)
        .Field("playerLocalTimeOffset", &Player::playerLocalTimeOffset)
        .Field("playerLocalTimeOffsetUpdated", &Player::playerLocalTimeOffsetUpdated)
        .Field("playerClientAnalytics", &Player::playerClientAnalytics);
  }
};

}  // namespace com::tvk::porrel::game::model
