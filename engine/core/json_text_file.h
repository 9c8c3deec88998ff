#pragma once

// JSON text of the files the engine reads beside content (settings, the application
// configuration, the level table), parsed so that a defect is a message, never an exception.

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What a JSON parser's failure says, without the library's tag: the place for a syntax error
// ("parse error at line 1, column 14: ..."), the token for a number beyond the double range.
std::string JsonErrorText(const std::exception& e);

// The tree of the text, or nothing with why.
template <class J>
std::optional<J> ParseJsonText(std::string_view text, std::string& why) {
  try {
    return J::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    why = JsonErrorText(e);
    return std::nullopt;
  }
}

}  // namespace engine
