#pragma once

// A nested calendar of numbered seasons: series of seasons by name, each season with its own
// data and, optionally, series of sub-seasons. It answers which season of a path of series is
// current, which is the latest started one and which is the last one over.
//
// A season is started when its series holds a detail for its number; the current season of a
// series is its highest number. A name path names a series in the map asked and then one in
// the sub-seasons of each season chosen a level up; a key path names one season per level.
// Absent results are std::nullopt (or null); an empty list is a present answer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "foundation/time/value_models.h"
#include "online/model/config.h"

namespace com::tvk::common::model::config {

class SeasonCounter : public Config {
 public:
  static constexpr const char* kName = "com.tvk.common.model.config.SeasonCounter";

  struct SeasonDetail;

  struct SeasonKey {
    std::string name;  // a series name
    int32_t season = 0;
    SeasonKey(std::string seriesName, int32_t number)
        : name(std::move(seriesName)), season(number) {}
    std::string ToString() const { return name + ":" + std::to_string(season); }
    friend bool operator==(const SeasonKey&, const SeasonKey&) = default;
  };
  using KeyPath = std::vector<SeasonKey>;

  // A season (item1) and its detail (item2, which may be null).
  using SeasonPair = util::Pair<SeasonKey, std::shared_ptr<SeasonDetail>>;

  // One series: season numbers in ascending order, each with its detail or none. A new
  // series holds season 1 without detail, and so does a series read from the wire before
  // the seasons of the text are set.
  struct SeasonNums : std::map<int32_t, std::shared_ptr<SeasonDetail>> {
    SeasonNums() { emplace(1, nullptr); }

    std::shared_ptr<SeasonDetail> getSeasonDetail(int32_t season) const;
    // The highest season number (0 for a series emptied by code).
    int32_t getCurrentSeason() const;
    bool isSeasonStarted(int32_t season) const { return getSeasonDetail(season) != nullptr; }
    bool isSeasonCurrent(int32_t season) const { return season == getCurrentSeason(); }
    // The current season when it has started, else the one before.
    int32_t getLatestSeason() const;
    int32_t getPastSeason() const { return getCurrentSeason() - 1; }
  };

  // Series by name. A name absent from the map gives the neutral answer: none, 0 or false.
  struct SeasonNames : std::map<std::string, SeasonNums> {
    const SeasonNums* getSeasonNums(const std::string& name) const;
    std::shared_ptr<SeasonDetail> getSeasonDetail(const std::string& name, int32_t season) const;
    int32_t getCurrentSeason(const std::string& name) const;
    int32_t getLatestSeason(const std::string& name) const;
    int32_t getPastSeason(const std::string& name) const;
    bool isSeasonStarted(const std::string& name, int32_t season) const;
    bool isSeasonCurrent(const std::string& name, int32_t season) const;
    std::shared_ptr<SeasonDetail> getCurrentSeasonDetail(const std::string& name) const;
    std::shared_ptr<SeasonDetail> getLatestSeasonDetail(const std::string& name) const;
    std::shared_ptr<SeasonDetail> getPastSeasonDetail(const std::string& name) const;

    // Name path to key path. An empty path or an unknown first series gives an empty list; a
    // chosen season without detail, when a further name is asked, gives none.
    std::optional<KeyPath> getCurrentSeasonAndSubseasons(std::span<const std::string> names) const;
    // None also when the first series' latest season is 0 (season 1 has not started).
    std::optional<KeyPath> getLatestSeasonAndSubseasons(std::span<const std::string> names) const;
    // The most recent sub-season that is over: inside a running season the sub-season before
    // the current one, inside a season that is over its last started one. `endFound`: an
    // enclosing season is over already.
    std::optional<KeyPath> getPastSeasonAndSubseasons(std::span<const std::string> names,
                                                      bool endFound = false) const;

    // Key path to answers.
    // The sub-series of the last key's season; this map for an empty path.
    const SeasonNames* getSubseasonNames(std::span<const SeasonKey> keys) const;
    // The last key and its detail (which may be null).
    std::optional<SeasonPair> getSubseasonDetail(std::span<const SeasonKey> keys) const;
    // The pairs along the path, up to the first key without a detail or without sub-series.
    std::vector<SeasonPair> getSeasonAndSubseasonDetails(std::span<const SeasonKey> keys) const;
    bool areSeasonAndSubseasonsStarted(std::span<const SeasonKey> keys) const;
    bool areSeasonAndSubseasonsCurrent(std::span<const SeasonKey> keys) const;

    std::optional<SeasonPair> getCurrentSubseasonDetail(std::span<const std::string> names) const;
    std::optional<SeasonPair> getLatestSubseasonDetail(std::span<const std::string> names) const;
    std::optional<SeasonPair> getPastSubseasonDetail(std::span<const std::string> names) const;
    std::vector<SeasonPair> getCurrentSeasonAndSubseasonDetails(
        std::span<const std::string> names) const;
    std::vector<SeasonPair> getLatestSeasonAndSubseasonDetails(
        std::span<const std::string> names) const;
    std::vector<SeasonPair> getPastSeasonAndSubseasonDetails(
        std::span<const std::string> names) const;
  };

  // One season: its start, its own data, and the series nested in it.
  struct SeasonDetail {
    std::optional<engine::DateTime> seasonStartDate;
    Text seasonData;
    std::shared_ptr<SeasonNames> subseasons;

    // The path operations of `subseasons`; none (false) without sub-series.
    const SeasonNames* getSubseasonNames(std::span<const SeasonKey> keys) const;
    std::optional<SeasonPair> getSubseasonDetail(std::span<const SeasonKey> keys) const;
    std::optional<KeyPath> getCurrentSubseasons(std::span<const std::string> names) const;
    std::optional<KeyPath> getLatestSubseasons(std::span<const std::string> names) const;
    std::optional<KeyPath> getPastSubseasons(std::span<const std::string> names,
                                             bool endFound = false) const;
    bool areSubseasonsStarted(std::span<const SeasonKey> keys) const;
    bool areSubseasonsCurrent(std::span<const SeasonKey> keys) const;
    // Always a list: empty without sub-series.
    std::vector<SeasonPair> getSubseasonDetails(std::span<const SeasonKey> keys) const;

    static void Describe(engine::serial::TypeBuilder<SeasonDetail>& d) {
      d.Name("com.tvk.common.model.config.SeasonCounter.SeasonDetail")
          .Field("seasonStartDate", &SeasonDetail::seasonStartDate)
          .Field("seasonData", &SeasonDetail::seasonData)
          .Field("subseasons", &SeasonDetail::subseasons);
    }
  };

  SeasonNames seasons;

  SeasonCounter() : Config(kName) {}
  explicit SeasonCounter(engine::serial::Blank b) : Config(b) {}
  static SeasonKey seasonKey(std::string name, int32_t season) {
    return SeasonKey(std::move(name), season);
  }

  static void Describe(engine::serial::TypeBuilder<SeasonCounter>& d) {
    d.Name(kName).Base<Config>().Field("seasons", &SeasonCounter::seasons);
  }
};

}  // namespace com::tvk::common::model::config
