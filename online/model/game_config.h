#pragma once

// The configs that the game server can hand out, besides the server status config.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/date_time.h"
#include "engine/serial/serializer.h"
#include "foundation/time/time_models.h"
#include "online/model/config.h"

namespace com::tvk::porrel::game::model::config {

using common::model::Text;
using engine::serial::Blank;
using engine::serial::TypeBuilder;

// The main config, with the daily cycle as a countdown whose occurrences are the days.
class ConfigMain : public common::model::config::Config {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.config.ConfigMain";
  int32_t configVersion = 0;
  int32_t configCohort = 0;
  std::shared_ptr<common::model::util::Countdown> configDailyCountdown;  // may be absent

  ConfigMain() : Config(kName) {}
  explicit ConfigMain(Blank b) : Config(b) {}

  // The day that is on at the time, or the next one; none without a countdown or past its
  // last occurrence.
  common::model::util::RangePtr GetDailyDateRange(engine::DateTime serverTimeNow) const {
    return configDailyCountdown ? configDailyCountdown->GetNextDateRange(serverTimeNow) : nullptr;
  }
  // The occurrence before that day. Up to the end of the first day this is index -1, which a
  // recurring countdown answers with one period before its start and one that does not recur
  // with its only occurrence.
  common::model::util::RangePtr GetYesterdayDateRange(engine::DateTime serverTimeNow) const {
    if (!configDailyCountdown) return nullptr;
    const int32_t today = configDailyCountdown->GetRecurrence(serverTimeNow);
    return configDailyCountdown->GetDateRange(today - 1);
  }

  static void Describe(TypeBuilder<ConfigMain>& d) {
    d.Name(kName)
        .Base<Config>()
        .Field("configVersion", &ConfigMain::configVersion)
        .Field("configCohort", &ConfigMain::configCohort)
        .Field("configDailyCountdown", &ConfigMain::configDailyCountdown);
  }
};

class ConfigPrivate : public common::model::config::Config {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.config.ConfigPrivate";
  ConfigPrivate() : Config(kName) {}
  explicit ConfigPrivate(Blank b) : Config(b) {}
  static void Describe(TypeBuilder<ConfigPrivate>& d) { d.Name(kName).Base<Config>(); }
};

class GameConfig : public common::model::Model {
 public:
  std::shared_ptr<ConfigMain> configMain;

  GameConfig() = default;
  explicit GameConfig(Blank b) : Model(b) {}
  // Null for null text; throws engine::serial::ReadError for text that is no game config.
  static std::shared_ptr<GameConfig> FromData(std::string_view text);
  Text ToData() const { return common::model::ToWireString(*this); }
  static void Describe(TypeBuilder<GameConfig>& d) {
    d.Name("com.tvk.porrel.game.model.config.GameConfig")
        .Base<Model>()
        .Field("configMain", &GameConfig::configMain);
  }
};

}  // namespace com::tvk::porrel::game::model::config

namespace com::tvk::common::model::leaderboard {

class LeaderboardPlayer : public Model {
 public:
  Text _id;
  Text playerName;
  Text playerAvatar;
  bool excluded = false;
  std::optional<std::map<std::string, engine::serial::Json>> playerData;
  int32_t leaderboardRank = 0;
  int64_t leaderboardScore = 0;
  int64_t leaderboardNextRankScore = 0;
  std::optional<engine::DateTime> leaderboardUpdated;

  // Not ranked yet.
  LeaderboardPlayer() : leaderboardRank(-1), leaderboardNextRankScore(-1) {}
  explicit LeaderboardPlayer(engine::serial::Blank b) : Model(b) {}
  static void Describe(engine::serial::TypeBuilder<LeaderboardPlayer>& d) {
    d.Name("com.tvk.common.model.leaderboard.LeaderboardPlayer")
        .Base<Model>()
        .Field("_id", &LeaderboardPlayer::_id)
        .Field("playerName", &LeaderboardPlayer::playerName)
        .Field("playerAvatar", &LeaderboardPlayer::playerAvatar)
        .Field("excluded", &LeaderboardPlayer::excluded)
        .Field("playerData", &LeaderboardPlayer::playerData)
        .Field("leaderboardRank", &LeaderboardPlayer::leaderboardRank)
        .Field("leaderboardScore", &LeaderboardPlayer::leaderboardScore)
        .Field("leaderboardNextRankScore", &LeaderboardPlayer::leaderboardNextRankScore)
        .Field("leaderboardUpdated", &LeaderboardPlayer::leaderboardUpdated);
  }
};

}  // namespace com::tvk::common::model::leaderboard
