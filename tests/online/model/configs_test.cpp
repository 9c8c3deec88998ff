/*
 * Tests the data models that configs and messages are built from: the nested season counter, the
 * daily countdown of the main config, and the wire forms of the game config, its response and the
 * leaderboard player. Most season tests parse a short JSON text with Counter and query the result
 * by series names or by key paths. The countdown tests compute date ranges for a chosen moment and
 * compare them as day offsets from a fixed first day. The wire tests write an object out, read it
 * back and compare both, including absent and null fields.
 */
#include <gtest/gtest.h>

#include "foundation/codec/json_util.h"
#include "foundation/time/time_models.h"
#include "online/model/game_config.h"
#include "online/model/game_messages.h"
#include "online/model/season_counter.h"

namespace {
using com::tvk::common::model::config::SeasonCounter;
using Names = std::vector<std::string>;
using Tovrin::JsonUtil;

// A fragment without braces, used both to build the texts that are parsed and to state the text
// that is expected.
const char kCounterClass[] = R"("_id":"com.tvk.common.model.config.SeasonCounter")";

std::shared_ptr<SeasonCounter> Counter(const std::string& seasons) {
  return JsonUtil::FromJson<SeasonCounter>(std::string("{") + kCounterClass + R"(,"seasons":)" +
                                           seasons + "}");
}

// "S:2,W:3", "" for an empty path, "none" for none.
std::string Text(const std::optional<SeasonCounter::KeyPath>& path) {
  // None and an empty path are different answers of the counter, so they must not print alike.
  if (!path) return "none";
  std::string text;
  for (const auto& key : *path) text += (text.empty() ? "" : ",") + key.ToString();
  return text;
}

// Season 2 of S is running, with weeks 1 and 2 of W started and week 3 not yet.
const char kRunning[] = R"({"S":{"1":{"seasonData":"one"},
  "2":{"seasonData":"two","subseasons":{"W":{"1":{"seasonData":"w1"},"2":{"seasonData":"w2"},"3":null}}}}})";
// Season 2 of S has not started; season 1 is over, with weeks 1 to 4 of W started.
const char kOver[] =
    R"({"S":{"1":{"seasonData":"one","subseasons":{"W":{"1":{},"2":{},"3":{},"4":{}}}},
  "2":null}})";
// A series as new: season 1 without detail.
const char kFresh[] = R"({"N":{}})";
// Only season 3 is in the text; season 1 without detail stays from the series' start.
const char kThird[] = R"({"T":{"3":{"seasonData":"three"}}})";

TEST(SeasonCounter, CurrentLatestAndPastPaths) {
  struct Case {
    const char* seasons;
    Names names;
    std::string current, latest, past;
  };
  // For a single series in these rows, current is the highest number, latest the highest with
  // detail, and past the one before current. In kRunning week 3 has no detail, so W is current at
  // 3 and latest at 2. In kOver season 2 has no detail to descend into, so W has no current path,
  // while latest and past go through season 1 to week 4. An unknown first name gives an empty
  // path, but asking for a series inside something without sub-series gives none.
  const std::vector<Case> cases = {
      {kRunning, {"S", "W"}, "S:2,W:3", "S:2,W:2", "S:2,W:2"},
      {kRunning, {"S"}, "S:2", "S:2", "S:1"},
      {kOver, {"S", "W"}, "none", "S:1,W:4", "S:1,W:4"},
      {kOver, {"S"}, "S:2", "S:1", "S:1"},
      {kFresh, {"N"}, "N:1", "none", "none"},
      {kFresh, {"N", "W"}, "none", "none", "none"},
      {kThird, {"T"}, "T:3", "T:3", "T:2"},
      {kRunning, {}, "", "", ""},
      {kRunning, {"X", "W"}, "", "", ""},
      {kRunning, {"S", "X"}, "S:2", "S:2", "S:2"},  // no X inside: the path ends there
      {kRunning, {"S", "W", "Z"}, "none", "none", "none"},
  };
  for (const Case& c : cases) {
    auto counter = Counter(c.seasons);
    ASSERT_TRUE(counter) << c.seasons;
    const auto& s = counter->seasons;
    // The start of the text and the number of names tell the rows apart in a failure message.
    std::string where = std::string(c.seasons).substr(0, 12) + " " + std::to_string(c.names.size());
    EXPECT_EQ(Text(s.getCurrentSeasonAndSubseasons(c.names)), c.current) << where;
    EXPECT_EQ(Text(s.getLatestSeasonAndSubseasons(c.names)), c.latest) << where;
    EXPECT_EQ(Text(s.getPastSeasonAndSubseasons(c.names)), c.past) << where;
  }
}

TEST(SeasonCounter, SingleSeriesAnswersAndTheirNeutralOnes) {
  // The text gives season 3 only. Season 1 exists without detail because each series starts with
  // it, so there are two numbers. Season 2 is in neither place, yet it is the past season, since
  // that is simply 3 - 1; its detail is therefore null.
  auto counter = Counter(kThird);
  const auto& s = counter->seasons;
  EXPECT_EQ(s.getCurrentSeason("T"), 3);
  EXPECT_EQ(s.getLatestSeason("T"), 3);
  EXPECT_EQ(s.getPastSeason("T"), 2);
  EXPECT_TRUE(s.isSeasonStarted("T", 3));
  EXPECT_FALSE(s.isSeasonStarted("T", 1)) << "season 1 is kept without detail";
  EXPECT_FALSE(s.isSeasonStarted("T", 2));
  EXPECT_TRUE(s.isSeasonCurrent("T", 3));
  EXPECT_EQ(s.getCurrentSeasonDetail("T")->seasonData, "three");
  EXPECT_EQ(s.getPastSeasonDetail("T"), nullptr);
  EXPECT_EQ(s.getSeasonNums("T")->size(), 2u);

  EXPECT_EQ(s.getSeasonNums("X"), nullptr);
  EXPECT_EQ(s.getSeasonDetail("X", 1), nullptr);
  EXPECT_EQ(s.getCurrentSeason("X"), 0);
  EXPECT_EQ(s.getLatestSeason("X"), 0);
  EXPECT_EQ(s.getPastSeason("X"), 0);
  EXPECT_FALSE(s.isSeasonStarted("X", 1));
  // An unknown series reports 0 as its current season, but that 0 is a neutral answer, so asking
  // whether season 0 is current must still be false.
  EXPECT_FALSE(s.isSeasonCurrent("X", 0));
  EXPECT_EQ(s.getLatestSeasonDetail("X"), nullptr);

  // A series that was just created is at season 1, which has not started, so latest and past are
  // both 0.
  SeasonCounter::SeasonNums fresh;
  EXPECT_EQ(fresh.getCurrentSeason(), 1);
  EXPECT_FALSE(fresh.isSeasonStarted(1));
  EXPECT_EQ(fresh.getLatestSeason(), 0);
  EXPECT_EQ(fresh.getPastSeason(), 0);
  EXPECT_EQ(SeasonCounter::seasonKey("S", 12).ToString(), "S:12");
}

TEST(SeasonCounter, KeyPathAnswers) {
  auto counter = Counter(kRunning);
  const auto& s = counter->seasons;
  using Keys = std::vector<SeasonCounter::SeasonKey>;
  const Keys running = {{"S", 2}, {"W", 2}};
  const Keys coming = {{"S", 2}, {"W", 3}};
  const Keys past = {{"S", 1}, {"W", 1}};

  // An empty key path means the top level, and the pointer is to the very same map, not to a copy.
  EXPECT_EQ(s.getSubseasonNames({}), &s);
  EXPECT_EQ(s.getSubseasonNames(Keys{{"S", 2}})->count("W"), 1u);
  EXPECT_EQ(s.getSubseasonNames(past), nullptr) << "season 1 has no sub-series";

  auto pair = s.getSubseasonDetail(running);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->item1, (SeasonCounter::SeasonKey{"W", 2}));
  EXPECT_EQ(pair->item2->seasonData, "w2");
  pair = s.getSubseasonDetail(coming);
  ASSERT_TRUE(pair) << "a last key without detail is still a pair";
  EXPECT_EQ(pair->item2, nullptr);
  EXPECT_FALSE(s.getSubseasonDetail({}));

  // Details are collected key by key until one is missing. The path S:2,W:2 gives both; S:2,W:3
  // gives only the season because week 3 is null.
  auto details = s.getSeasonAndSubseasonDetails(running);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].item2->seasonData, "two");
  EXPECT_EQ(s.getSeasonAndSubseasonDetails(coming).size(), 1u) << "stops before week 3";
  EXPECT_EQ(s.getSeasonAndSubseasonDetails(past).size(), 1u) << "season 1 has no sub-series";

  // Started needs a detail for every key on the path, while current needs every key to be its
  // series' current number. That makes S:2,W:3 current but not started, and S:2,W:2 started but
  // not current. An empty path is not current.
  EXPECT_TRUE(s.areSeasonAndSubseasonsStarted(running));
  EXPECT_FALSE(s.areSeasonAndSubseasonsStarted(coming));
  EXPECT_FALSE(s.areSeasonAndSubseasonsStarted(past));
  EXPECT_TRUE(s.areSeasonAndSubseasonsCurrent(coming));
  EXPECT_FALSE(s.areSeasonAndSubseasonsCurrent(running));
  EXPECT_FALSE(s.areSeasonAndSubseasonsCurrent({}));

  // Queries by names first work out the path and then fetch its details. Latest and past are both
  // S:2,W:2 here, with two details, while current is S:2,W:3 and stops after the season.
  EXPECT_EQ(s.getLatestSubseasonDetail(Names{"S", "W"})->item2->seasonData, "w2");
  EXPECT_EQ(s.getPastSeasonAndSubseasonDetails(Names{"S", "W"}).size(), 2u);
  EXPECT_EQ(s.getCurrentSeasonAndSubseasonDetails(Names{"S", "W"}).size(), 1u);
  EXPECT_FALSE(s.getCurrentSubseasonDetail(Names{"S", "W", "Z"})) << "a none path counts as empty";
  EXPECT_TRUE(s.getLatestSeasonAndSubseasonDetails(Names{"N"}).empty());

  SeasonCounter::SeasonDetail bare;
  // A detail without sub-series has no map to return, so an empty key path gives null here, unlike
  // at the top level. The other queries answer with empty, none or false.
  EXPECT_EQ(bare.getSubseasonNames({}), nullptr);
  EXPECT_TRUE(bare.getSubseasonDetails(running).empty());
  EXPECT_FALSE(bare.getPastSubseasons(Names{"W"}));
  EXPECT_FALSE(bare.areSubseasonsStarted(running));
}

TEST(SeasonCounter, WireFormAndBadKeys) {
  SeasonCounter counter;
  // Indexing creates the series, and with it season 1 without detail. That is where the "1":null
  // in the expected text comes from, although the test never sets it.
  auto& series = counter.seasons["S"];
  series[10] = std::make_shared<SeasonCounter::SeasonDetail>();
  series[10]->seasonData = "ten";
  series[2] = nullptr;
  // Seasons are written in numeric order, 2 before 10; sorted as text, "10" would come first. Null
  // fields of a detail are written out, not left out.
  EXPECT_EQ(JsonUtil::ToJson(counter),
            std::string("{") + kCounterClass +
                R"(,"seasons":{"S":{"1":null,"2":null,"10":{"seasonStartDate":null,)"
                R"("seasonData":"ten","subseasons":null}}}})");
  // A season key has to be a whole number that fits: a word, a fraction and a number beyond 32
  // bits are refused. The last one sits in a sub-series, so the check must hold at depth too. The
  // read fails as a whole instead of skipping the entry.
  for (const char* bad : {R"({"S":{"one":{}}})", R"({"S":{"1.5":null}})",
                          R"({"S":{"2":{"subseasons":{"W":{"99999999999":null}}}}})"}) {
    EXPECT_THROW(Counter(bad), engine::serial::ReadError) << bad;
  }
}

namespace util = com::tvk::common::model::util;
using com::tvk::porrel::game::model::config::ConfigMain;
using Duration = util::Countdown::DurationType;
using Recur = util::Countdown::RecurType;

const engine::DateTime kDayOne(2030, 6, 1, 0, 0, 0);
// Milliseconds in a day: 24 * 60 * 60 * 1000.
constexpr int64_t kDay = 86'400'000;

// One unit of the given duration, starting on day one and recurring with period 1. A count of 0
// makes a recurring countdown endless.
std::shared_ptr<util::Countdown> Daily(Duration duration, Recur recur, int32_t count) {
  return std::make_shared<util::Countdown>(kDayOne, duration, 1, recur, 1, count);
}

// "[a, b)" in whole days from day one, or "none".
std::string Days(const util::RangePtr& range) {
  if (!range) return "none";
  const auto day = [](const std::optional<engine::DateTime>& d) {
    const int64_t millis = util::MillisBetween(kDayOne, *d);
    // A moment that is not on a day boundary is printed in milliseconds, so it cannot be mistaken
    // for a whole day: half a day gives "43200000ms", not "0". Both ends of the range must be set,
    // since they are dereferenced.
    return millis % kDay ? std::to_string(millis) + "ms" : std::to_string(millis / kDay);
  };
  return "[" + day(range->start) + ", " + day(range->end) + ")";
}

TEST(Configs, DailyAndYesterdayRangesFollowTheDailyCountdown) {
  struct Case {
    const char* what;
    std::shared_ptr<util::Countdown> countdown;
    int64_t at;  // milliseconds from day one
    std::string daily, yesterday;
  };
  const auto endless = Daily(Duration::DAYS, Recur::DAILY, 0);
  const auto threeDays = Daily(Duration::DAYS, Recur::DAILY, 3);
  const auto once = Daily(Duration::DAYS, Recur::NONE, 1);
  // Ranges include their start and exclude their end: one millisecond before kDay is still day 0,
  // and kDay itself is day 1. Before the start, the first day already counts as the daily range.
  // With three days, the moment 3 * kDay has no daily range but still has [2, 3) as yesterday; two
  // days later that is gone too. A countdown that does not recur gives its single day as
  // yesterday, both while it is on and after it is over.
  const std::vector<Case> cases = {
      {"absent", nullptr, 0, "none", "none"},
      {"not ready", std::make_shared<util::Countdown>(), 0, "none", "none"},
      {"first day starts", endless, 0, "[0, 1)", "[-1, 0)"},
      {"before the first day", endless, -1, "[0, 1)", "[-1, 0)"},
      {"first day ends", endless, kDay - 1, "[0, 1)", "[-1, 0)"},
      {"second day starts", endless, kDay, "[1, 2)", "[0, 1)"},
      {"tenth day", endless, 9 * kDay + kDay / 2, "[9, 10)", "[8, 9)"},
      {"after the last day", threeDays, 3 * kDay, "none", "[2, 3)"},
      {"long after the last day", threeDays, 5 * kDay, "none", "none"},
      {"single day is on", once, 0, "[0, 1)", "[0, 1)"},
      {"single day is over", once, kDay, "none", "[0, 1)"},
  };
  for (const Case& c : cases) {
    ConfigMain config;
    config.configDailyCountdown = c.countdown;
    // The offset is passed as a double, which holds millisecond counts of this size exactly.
    const engine::DateTime now = kDayOne.AddMilliseconds(static_cast<double>(c.at));
    EXPECT_EQ(Days(config.GetDailyDateRange(now)), c.daily) << c.what;
    EXPECT_EQ(Days(config.GetYesterdayDateRange(now)), c.yesterday) << c.what;
  }
}

TEST(Configs, MainConfigCarriesItsDailyCountdownOnTheWire) {
  using com::tvk::porrel::game::model::config::GameConfig;
  ConfigMain main;
  main.configVersion = 3;
  main.configDailyCountdown = Daily(Duration::HOURS, Recur::DAILY, 7);
  // Changed from the 1 that Daily sets, so that the duration read back cannot be a default.
  main.configDailyCountdown->countdownDuration = 20;
  EXPECT_EQ(JsonUtil::ToJson(main),
            R"({"_id":"com.tvk.porrel.game.model.config.ConfigMain","configVersion":3,)"
            R"("configCohort":0,"configDailyCountdown":{"countdownStartDate":)"
            R"({"$date":"2030-06-01T00:00:00.000+0000"},"countdownDurationType":"HOURS",)"
            R"("countdownDuration":20,"countdownRecurType":"DAILY","countdownRecurPeriod":1,)"
            R"("countdownRecurCount":7}})");

  GameConfig config;
  // The copy shares the countdown through its pointer but has its own pointer to it. Clearing the
  // one in main further down therefore does not reach this config, which is why configMain is
  // built again there.
  config.configMain = std::make_shared<ConfigMain>(main);
  auto back = GameConfig::FromData(*config.ToData());
  ASSERT_TRUE(back && back->configMain && back->configMain->configDailyCountdown);
  const util::Countdown& read = *back->configMain->configDailyCountdown;
  EXPECT_EQ(read.countdownStartDate, kDayOne);
  EXPECT_EQ(read.countdownDurationType, Duration::HOURS);
  EXPECT_EQ(read.countdownDuration, 20);
  EXPECT_EQ(read.countdownRecurType, Recur::DAILY);
  EXPECT_EQ(read.countdownRecurCount, 7);
  const engine::DateTime now = kDayOne.AddDays(2);
  EXPECT_EQ(Days(back->configMain->GetDailyDateRange(now)), Days(main.GetDailyDateRange(now)));

  main.configDailyCountdown = nullptr;
  // A missing countdown is written as an explicit null, not omitted.
  EXPECT_NE(JsonUtil::ToJson(main).find(R"("configDailyCountdown":null)"), std::string::npos);
  config.configMain = std::make_shared<ConfigMain>(main);
  back = GameConfig::FromData(*config.ToData());
  ASSERT_TRUE(back && back->configMain);
  EXPECT_EQ(back->configMain->configVersion, 3);
  EXPECT_EQ(back->configMain->configDailyCountdown, nullptr);

  // A countdown that the text gives in part keeps the starting values of the rest.
  auto partial = JsonUtil::FromJson<ConfigMain>(
      R"({"_id":"com.tvk.porrel.game.model.config.ConfigMain","configDailyCountdown":)"
      R"({"countdownStartDate":{"$date":"2030-06-01T00:00:00.000+0000"},)"
      R"("countdownDurationType":"DAYS","countdownDuration":1}})");
  ASSERT_TRUE(partial && partial->configDailyCountdown);
  EXPECT_EQ(partial->configDailyCountdown->countdownRecurType, Recur::NONE);
  EXPECT_EQ(partial->configDailyCountdown->countdownRecurCount, 1);
  // With the starting recurrence NONE, the single day is its own yesterday, as in the "single day
  // is on" row above.
  EXPECT_EQ(Days(partial->GetYesterdayDateRange(kDayOne)), "[0, 1)");
  auto without = JsonUtil::FromJson<ConfigMain>(
      R"({"_id":"com.tvk.porrel.game.model.config.ConfigMain","configVersion":2})");
  ASSERT_TRUE(without);
  // A field that is absent from the text ends up the same as an explicit null, and no date range
  // can be computed from it.
  EXPECT_EQ(without->configDailyCountdown, nullptr);
  EXPECT_EQ(without->GetDailyDateRange(kDayOne), nullptr);
}

TEST(Configs, GameConfigLeaderboardPlayerAndTheirWireForms) {
  using namespace com::tvk::porrel::game::model::config;
  GameConfig config;
  config.configMain = std::make_shared<ConfigMain>();
  config.configMain->configVersion = 7;
  auto back = GameConfig::FromData(*config.ToData());
  ASSERT_TRUE(back && back->configMain);
  EXPECT_EQ(back->configMain->configVersion, 7);
  EXPECT_EQ(back->configMain->_id, ConfigMain::kName);
  EXPECT_EQ(JsonUtil::ToJson(ConfigPrivate()),
            R"({"_id":"com.tvk.porrel.game.model.config.ConfigPrivate"})");

  using com::tvk::porrel::game::model::response::ResponseGameConfig;
  ResponseGameConfig reply("SUCCESS");
  reply.responseGameConfig = back;
  // Reading goes through the base class, which has to choose the concrete type from the data; the
  // cast then proves that it chose ResponseGameConfig.
  auto read = com::tvk::common::model::response::ResponseMessage::FromData(*reply.ToData());
  auto typed = std::dynamic_pointer_cast<ResponseGameConfig>(read);
  ASSERT_TRUE(typed && typed->responseGameConfig && typed->responseGameConfig->configMain);
  EXPECT_EQ(typed->responseGameConfig->configMain->configVersion, 7);

  using com::tvk::common::model::leaderboard::LeaderboardPlayer;
  LeaderboardPlayer fresh;
  // A player without a rank reads -1, which no real rank can be mistaken for, while a score that
  // is absent from the text stays 0.
  EXPECT_EQ(fresh.leaderboardRank, -1);
  EXPECT_EQ(fresh.leaderboardNextRankScore, -1);
  auto ranked = JsonUtil::FromJson<LeaderboardPlayer>(
      R"({"leaderboardRank":3,"leaderboardNextRankScore":120,"playerData":{"a":[1,{"b":null}],"c":"d"}})");
  EXPECT_EQ(ranked->leaderboardRank, 3);
  EXPECT_EQ(ranked->leaderboardNextRankScore, 120);
  EXPECT_EQ(ranked->leaderboardScore, 0);
  ASSERT_TRUE(ranked->playerData);
  // The player data is free-form JSON and has to survive reading and writing unchanged, down to a
  // null nested inside an array.
  EXPECT_EQ(ranked->playerData->at("a").dump(), R"([1,{"b":null}])");
  EXPECT_NE(JsonUtil::ToJson(*ranked).find(R"("playerData":{"a":[1,{"b":null}],"c":"d"})"),
            std::string::npos);
}

}  // namespace
