/*
 * Answers questions about numbered seasons that can contain further named series of seasons. A
 * list of names goes in, and a path of name and number pairs comes out, outermost first; other
 * methods take such a path and look up the details along it. SeasonNames handles the first element
 * and passes the rest to SeasonDetail, which forwards it to its nested SeasonNames, so each level
 * shortens the list by one. An absent path means that a level could not be resolved, while an
 * empty path means that the first name is missing or unknown.
 */
#include "online/model/season_counter.h"

namespace com::tvk::common::model::config {
namespace {

using Counter = SeasonCounter;
using KeyPath = Counter::KeyPath;
using Names = std::span<const std::string>;
using Keys = std::span<const Counter::SeasonKey>;

// Appends the rest of a path found one level down.
KeyPath Joined(Counter::SeasonKey first, std::optional<KeyPath> rest) {
  // Starts with the outer key, so {A, 3} and a rest of {B, 2} give the path A 3, B 2.
  KeyPath path{std::move(first)};
  if (rest) path.insert(path.end(), rest->begin(), rest->end());
  return path;
}

std::optional<Counter::SeasonPair> DetailOf(const Counter::SeasonNames& names,
                                            const std::optional<KeyPath>& keys) {
  // An absent path becomes an empty one, and the lookup answers both with no result.
  return names.getSubseasonDetail(keys ? Keys(*keys) : Keys());
}

std::vector<Counter::SeasonPair> DetailsOf(const Counter::SeasonNames& names,
                                           const std::optional<KeyPath>& keys) {
  return names.getSeasonAndSubseasonDetails(keys ? Keys(*keys) : Keys());
}

}  // namespace

std::shared_ptr<Counter::SeasonDetail> Counter::SeasonNums::getSeasonDetail(int32_t season) const {
  auto it = find(season);
  return it == end() ? nullptr : it->second;
}

// The last key in the container's order is the current season, whether or not it has started; 0
// stands for a series without seasons.
int32_t Counter::SeasonNums::getCurrentSeason() const { return empty() ? 0 : rbegin()->first; }

int32_t Counter::SeasonNums::getLatestSeason() const {
  const int32_t current = getCurrentSeason();
  // With season 3 as the current one, the result is 3 once it has started and 2 before that. If
  // the only season is 1 and it has not started, the result is 0, meaning none.
  return isSeasonStarted(current) ? current : current - 1;
}

// Points into this map, so the result must not be used after its entry is removed.
const Counter::SeasonNums* Counter::SeasonNames::getSeasonNums(const std::string& name) const {
  auto it = find(name);
  return it == end() ? nullptr : &it->second;
}

// Null for an unknown name as well as for an unknown season; callers cannot tell which it was.
std::shared_ptr<Counter::SeasonDetail> Counter::SeasonNames::getSeasonDetail(
    const std::string& name, int32_t season) const {
  const SeasonNums* series = getSeasonNums(name);
  return series ? series->getSeasonDetail(season) : nullptr;
}

int32_t Counter::SeasonNames::getCurrentSeason(const std::string& name) const {
  const SeasonNums* series = getSeasonNums(name);
  return series ? series->getCurrentSeason() : 0;
}

int32_t Counter::SeasonNames::getLatestSeason(const std::string& name) const {
  const SeasonNums* series = getSeasonNums(name);
  return series ? series->getLatestSeason() : 0;
}

int32_t Counter::SeasonNames::getPastSeason(const std::string& name) const {
  const SeasonNums* series = getSeasonNums(name);
  return series ? series->getPastSeason() : 0;
}

bool Counter::SeasonNames::isSeasonStarted(const std::string& name, int32_t season) const {
  const SeasonNums* series = getSeasonNums(name);
  return series && series->isSeasonStarted(season);
}

bool Counter::SeasonNames::isSeasonCurrent(const std::string& name, int32_t season) const {
  const SeasonNums* series = getSeasonNums(name);
  return series && series->isSeasonCurrent(season);
}

std::shared_ptr<Counter::SeasonDetail> Counter::SeasonNames::getCurrentSeasonDetail(
    const std::string& name) const {
  return getSeasonDetail(name, getCurrentSeason(name));
}

std::shared_ptr<Counter::SeasonDetail> Counter::SeasonNames::getLatestSeasonDetail(
    const std::string& name) const {
  return getSeasonDetail(name, getLatestSeason(name));
}

std::shared_ptr<Counter::SeasonDetail> Counter::SeasonNames::getPastSeasonDetail(
    const std::string& name) const {
  return getSeasonDetail(name, getPastSeason(name));
}

std::optional<KeyPath> Counter::SeasonNames::getCurrentSeasonAndSubseasons(Names names) const {
  const SeasonNums* series = names.empty() ? nullptr : getSeasonNums(names[0]);
  // One level down, this empty path lets the outer key stand alone: for A and an unknown B, with A
  // in season 3, the result is just A 3. A season without any subseasons gives an absent path
  // instead.
  if (!series) return KeyPath{};
  const int32_t current = series->getCurrentSeason();
  // The last name needs only its number, so the season's detail is not looked at.
  if (names.size() == 1) return KeyPath{{names[0], current}};
  std::shared_ptr<SeasonDetail> detail = series->getSeasonDetail(current);
  if (!detail) return std::nullopt;
  std::optional<KeyPath> rest = detail->getCurrentSubseasons(names.subspan(1));
  if (!rest) return std::nullopt;
  return Joined({names[0], current}, std::move(rest));
}

std::optional<KeyPath> Counter::SeasonNames::getLatestSeasonAndSubseasons(Names names) const {
  const SeasonNums* series = names.empty() ? nullptr : getSeasonNums(names[0]);
  if (!series) return KeyPath{};
  const int32_t latest = series->getLatestSeason();
  // No season of this series has started yet, so there is nothing to look into at deeper levels
  // either.
  if (latest == 0) return std::nullopt;
  if (names.size() == 1) return KeyPath{{names[0], latest}};
  std::shared_ptr<SeasonDetail> detail = series->getSeasonDetail(latest);
  if (!detail) return std::nullopt;
  std::optional<KeyPath> rest = detail->getLatestSubseasons(names.subspan(1));
  if (!rest) return std::nullopt;
  return Joined({names[0], latest}, std::move(rest));
}

// Finds the most recent season that is over. endFound says that an enclosing season is already
// over, in which case the last started season inside it counts as over too.
std::optional<KeyPath> Counter::SeasonNames::getPastSeasonAndSubseasons(Names names,
                                                                        bool endFound) const {
  const SeasonNums* series = names.empty() ? nullptr : getSeasonNums(names[0]);
  if (!series) return KeyPath{};
  const int32_t current = series->getCurrentSeason();
  const bool started = series->isSeasonStarted(current);
  if (names.size() == 1) {
    // With season 4 current and started, the result is 4 if the enclosing season is over and 3 if
    // it still runs. If season 4 has not started, it is 3 in both cases.
    const int32_t past = endFound && started ? current : current - 1;
    if (past == 0) return std::nullopt;
    return KeyPath{{names[0], past}};
  }
  // Searches the last started season first, since something inside it may have ended more recently
  // than the whole season before it.
  const int32_t latest = started ? current : current - 1;
  if (latest == 0) return std::nullopt;
  std::shared_ptr<SeasonDetail> detail = series->getSeasonDetail(latest);
  if (!detail) return std::nullopt;
  // If latest differs from current, the current season has not started and the one searched here
  // is already over, which is passed down as endFound.
  std::optional<KeyPath> rest =
      detail->getPastSubseasons(names.subspan(1), endFound || latest != current);
  if (rest) return Joined({names[0], latest}, std::move(rest));
  // Nothing over inside the running season: the season before it is over as a whole.
  if (!started) return std::nullopt;
  // Only reached when the current season has started; otherwise the season before it was the one
  // just searched. Example: A is in season 3 and B inside it in its first season, so nothing there
  // is over. The search moves to A 2, and if B reached a started season 4 there, the path is A 2,
  // B 4.
  const int32_t before = current - 1;
  if (before == 0 || before == latest) return std::nullopt;
  std::shared_ptr<SeasonDetail> beforeDetail = series->getSeasonDetail(before);
  if (!beforeDetail) return std::nullopt;
  // Passes true because the whole season is over, so its last started subseason qualifies.
  std::optional<KeyPath> beforeRest = beforeDetail->getPastSubseasons(names.subspan(1), true);
  if (!beforeRest) return std::nullopt;
  return Joined({names[0], before}, std::move(beforeRest));
}

// Follows the keys down and returns the series found below the last one; no keys means this level
// itself. The result belongs to the tree and is null if a season on the way is missing.
const Counter::SeasonNames* Counter::SeasonNames::getSubseasonNames(Keys keys) const {
  if (keys.empty()) return this;
  std::shared_ptr<SeasonDetail> detail = getSeasonDetail(keys[0].name, keys[0].season);
  return detail ? detail->getSubseasonNames(keys.subspan(1)) : nullptr;
}

std::optional<Counter::SeasonPair> Counter::SeasonNames::getSubseasonDetail(Keys keys) const {
  if (keys.empty()) return std::nullopt;
  std::shared_ptr<SeasonDetail> detail = getSeasonDetail(keys[0].name, keys[0].season);
  // For the last key a pair is returned even if the season is unknown, with a null detail, so
  // callers must check the detail as well. A gap higher up gives no pair at all.
  if (keys.size() == 1) return SeasonPair{keys[0], detail};
  if (!detail) return std::nullopt;
  return detail->getSubseasonDetail(keys.subspan(1));
}

std::vector<Counter::SeasonPair> Counter::SeasonNames::getSeasonAndSubseasonDetails(
    Keys keys) const {
  std::vector<SeasonPair> pairs;
  if (keys.empty()) return pairs;
  std::shared_ptr<SeasonDetail> detail = getSeasonDetail(keys[0].name, keys[0].season);
  // Stops at the first missing season but keeps what was found above it: for A 3, B 2 without a
  // season B 2, the list holds A 3 alone.
  if (!detail) return pairs;
  pairs.push_back({keys[0], detail});
  if (keys.size() > 1) {
    std::vector<SeasonPair> rest = detail->getSubseasonDetails(keys.subspan(1));
    pairs.insert(pairs.end(), rest.begin(), rest.end());
  }
  return pairs;
}

bool Counter::SeasonNames::areSeasonAndSubseasonsStarted(Keys keys) const {
  // Checks from the outside in, so a subseason counts as started only if the seasons around it
  // have started too. An empty path is never started.
  if (keys.empty() || !isSeasonStarted(keys[0].name, keys[0].season)) return false;
  if (keys.size() == 1) return true;
  return getSeasonDetail(keys[0].name, keys[0].season)->areSubseasonsStarted(keys.subspan(1));
}

bool Counter::SeasonNames::areSeasonAndSubseasonsCurrent(Keys keys) const {
  if (keys.empty() || !isSeasonCurrent(keys[0].name, keys[0].season)) return false;
  if (keys.size() == 1) return true;
  std::shared_ptr<SeasonDetail> detail = getSeasonDetail(keys[0].name, keys[0].season);
  // A season that is current but has no detail cannot confirm the keys below it, so the answer is
  // false.
  return detail && detail->areSubseasonsCurrent(keys.subspan(1));
}

std::optional<Counter::SeasonPair> Counter::SeasonNames::getCurrentSubseasonDetail(
    Names names) const {
  // Resolves the names to a path first and then walks the same tree again by key, so both steps
  // must see unchanged data.
  return DetailOf(*this, getCurrentSeasonAndSubseasons(names));
}
std::optional<Counter::SeasonPair> Counter::SeasonNames::getLatestSubseasonDetail(
    Names names) const {
  return DetailOf(*this, getLatestSeasonAndSubseasons(names));
}
std::optional<Counter::SeasonPair> Counter::SeasonNames::getPastSubseasonDetail(Names names) const {
  return DetailOf(*this, getPastSeasonAndSubseasons(names));
}
std::vector<Counter::SeasonPair> Counter::SeasonNames::getCurrentSeasonAndSubseasonDetails(
    Names names) const {
  // Gives the details of each level on the path, where the method for a single subseason gives
  // only the innermost.
  return DetailsOf(*this, getCurrentSeasonAndSubseasons(names));
}
std::vector<Counter::SeasonPair> Counter::SeasonNames::getLatestSeasonAndSubseasonDetails(
    Names names) const {
  return DetailsOf(*this, getLatestSeasonAndSubseasons(names));
}
std::vector<Counter::SeasonPair> Counter::SeasonNames::getPastSeasonAndSubseasonDetails(
    Names names) const {
  return DetailsOf(*this, getPastSeasonAndSubseasons(names));
}

const Counter::SeasonNames* Counter::SeasonDetail::getSubseasonNames(Keys keys) const {
  return subseasons ? subseasons->getSubseasonNames(keys) : nullptr;
}
std::optional<Counter::SeasonPair> Counter::SeasonDetail::getSubseasonDetail(Keys keys) const {
  return subseasons ? subseasons->getSubseasonDetail(keys) : std::nullopt;
}
std::optional<KeyPath> Counter::SeasonDetail::getCurrentSubseasons(Names names) const {
  // Without subseasons the path is absent, not empty, and this makes the outer search give up
  // instead of returning its own key alone.
  return subseasons ? subseasons->getCurrentSeasonAndSubseasons(names) : std::nullopt;
}
std::optional<KeyPath> Counter::SeasonDetail::getLatestSubseasons(Names names) const {
  return subseasons ? subseasons->getLatestSeasonAndSubseasons(names) : std::nullopt;
}
std::optional<KeyPath> Counter::SeasonDetail::getPastSubseasons(Names names, bool endFound) const {
  return subseasons ? subseasons->getPastSeasonAndSubseasons(names, endFound) : std::nullopt;
}
bool Counter::SeasonDetail::areSubseasonsStarted(Keys keys) const {
  return subseasons && subseasons->areSeasonAndSubseasonsStarted(keys);
}
bool Counter::SeasonDetail::areSubseasonsCurrent(Keys keys) const {
  return subseasons && subseasons->areSeasonAndSubseasonsCurrent(keys);
}
std::vector<Counter::SeasonPair> Counter::SeasonDetail::getSubseasonDetails(Keys keys) const {
  // An empty list here leaves the outer season's own pair in the result.
  return subseasons ? subseasons->getSeasonAndSubseasonDetails(keys) : std::vector<SeasonPair>();
}

}  // namespace com::tvk::common::model::config
