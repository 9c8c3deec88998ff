/*
 * Cuts a JSON exception's text after its first "] " and passes any other text through whole.
 */
#include "engine/core/json_text_file.h"

namespace engine {

std::string JsonErrorText(const std::exception& e) {
  std::string what = e.what();
  if (what.starts_with("[json.exception."))
    if (auto tag = what.find("] "); tag != std::string::npos) what = what.substr(tag + 2);
  return what;
}

}  // namespace engine
