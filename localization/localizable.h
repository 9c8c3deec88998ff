#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace Tovrin::Localizables {

// Fills the placeholder "{Key}"; an absent value removes it.
struct Parameter {
  std::string Key;
  std::optional<std::string> Value;

  Parameter(std::string key, std::optional<std::string> value)
      : Key(std::move(key)), Value(std::move(value)) {}
};

// A source of texts for one language code at one priority.
class ILocalizer {
 public:
  virtual ~ILocalizer() = default;
  virtual std::optional<std::string_view> Language() const = 0;
  virtual bool CanLocalize(std::string_view key) const = 0;
  virtual std::optional<std::string> Localize(std::string_view key,
                                              const std::vector<Parameter>& parameters) const = 0;
  virtual int32_t Priority() const = 0;
};

}  // namespace Tovrin::Localizables

namespace Tovrin {

// The registry that turns text keys into the texts of the current language. Main thread only.
class Localizable {
 public:
  using ILocalizer = Localizables::ILocalizer;
  using Parameter = Localizables::Parameter;
  using AllLocalizablesLoaded = std::function<void()>;
  using LocalizablesError = std::function<void(const std::exception& e)>;

  // The current language code ("loc_en", "loc_cn"); absent until first set. Assigning stores
  // any value, absent and empty included.
  static inline std::optional<std::string> Language;

  static inline engine::Event<> OnAllLocalizablesLoaded;
  static inline engine::Event<const std::exception&> OnLocalizablesError;

  // False, changing nothing, for an absent or empty code.
  static bool SetLanguage(std::optional<std::string_view> language);

  // False for none or one registered already. Equal priorities keep the order of registering.
  static bool AddLocalizer(ILocalizer* localizer);
  static bool RemoveLocalizer(ILocalizer* localizer);
  // Highest priority first.
  static const std::vector<ILocalizer*>& localizers();

  // The text of the first localizer (by priority) that serves the language and knows the key,
  // its placeholders filled; defaultValue, unfilled, when none does or its text is empty.
  static std::optional<std::string> Localize(std::string_view key,
                                             const std::vector<Parameter>& parameters = {},
                                             std::optional<std::string> defaultValue = {});
  static std::optional<std::string> Localize(std::optional<std::string_view> language,
                                             std::string_view key,
                                             const std::vector<Parameter>& parameters,
                                             std::optional<std::string> defaultValue);

  // Each parameter in order replaces every "{Key}" in value, so a later one also fills what
  // an earlier one put in.
  static std::string ReplaceParameters(std::string value, const std::vector<Parameter>& parameters);

  // Loads every data asset of the label; localizers among them register themselves as they are
  // enabled. The end is told by OnAllLocalizablesLoaded or OnLocalizablesError, later, never
  // inside this call. The load is held for the life of the process.
  static void RegisterAllLocalizables(std::string_view label);
  // The label of the last RegisterAllLocalizables.
  static const std::string& assetLabel();
};

}  // namespace Tovrin
