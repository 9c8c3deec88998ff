/*
 * Models configs as serialisable classes that carry the name of their concrete type in `_id`. The
 * base declares `_id` as the type information, and a concrete config passes its own name up when
 * it is built normally. The server status config adds maintenance and time zone data and looks up
 * minimum client versions by platform in one map.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/base/date_time.h"
#include "online/model/wire.h"

namespace com::tvk::common::model::config {

// The base of the configs; `_id` names the concrete config.
class Config : public Model {
 public:
  Text _id;

  // Leaves `_id` unset, to be filled by reading; the protected constructor below sets it from the
  // concrete class's name.
  explicit Config(engine::serial::Blank b) : Model(b) {}
  static void Describe(engine::serial::TypeBuilder<Config>& d) {
    d.Name("com.tvk.common.model.config.Config")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_id"})
        .Abstract()
        .Field("_id", &Config::_id);
  }

 protected:
  explicit Config(std::string fullName) : _id(std::move(fullName)) {}
};

}  // namespace com::tvk::common::model::config

namespace com::tvk::game::model::config {

using TextMap = std::optional<std::map<std::string, std::string>>;

class ConfigServerStatus : public common::model::config::Config {
 public:
  // Serves both as the `_id` of a new object and as the described type name, so the two cannot
  // drift apart.
  static constexpr const char* kName = "com.tvk.game.model.config.ConfigServerStatus";

  int32_t configServerTimezoneOffset = 0;  // milliseconds
  TextMap configMinClientVersions;
  common::model::Text configMaintenanceMessage;
  TextMap configLocMaintenanceMessage;
  engine::DateTime configMaintenanceEndDate;

  ConfigServerStatus() : Config(kName) {}
  explicit ConfigServerStatus(engine::serial::Blank b) : Config(b) {}

  // Derived from the map on each call and not described as a field, so the map stays the one place
  // that holds versions.
  common::model::Text configMinClientVersion() const { return Version("android"); }
  common::model::Text configMinIOSClientVersion() const { return Version("ios"); }

  static void Describe(engine::serial::TypeBuilder<ConfigServerStatus>& d) {
    d.Name(kName)
        .Base<Config>()
        .Field("configServerTimezoneOffset", &ConfigServerStatus::configServerTimezoneOffset)
        .Field("configMinClientVersions", &ConfigServerStatus::configMinClientVersions)
        .Field("configMaintenanceMessage", &ConfigServerStatus::configMaintenanceMessage)
        .Field("configLocMaintenanceMessage", &ConfigServerStatus::configLocMaintenanceMessage)
        .Field("configMaintenanceEndDate", &ConfigServerStatus::configMaintenanceEndDate);
  }

 private:
  // Gives no version both when the map is absent and when it lacks the platform. With only
  // "android" set to "1.4.0", Android gets "1.4.0" and iOS gets nothing. The key must match
  // exactly, including case.
  common::model::Text Version(const std::string& platform) const {
    if (!configMinClientVersions) return std::nullopt;
    auto it = configMinClientVersions->find(platform);
    return it == configMinClientVersions->end() ? common::model::Text() : it->second;
  }
};

}  // namespace com::tvk::game::model::config
