#pragma once

// Addresses: escaping a component, and the one rule for addresses that come from outside.

#include <string>
#include <string_view>

namespace engine {

// Percent-escapes every byte but the unreserved ones (letters, digits, "-", "_", ".", "~"), with
// upper-case hex, so the text can stand in a query or a mailto subject. UTF-8 is escaped byte
// by byte ("Café" -> "Caf%C3%A9"). The ASCII characters of `alsoKeep` stay as they are too.
std::string EscapeUrlComponent(std::string_view text, std::string_view alsoKeep = {});

// Undoes percent-escapes ("%41" is "A"); a malformed escape stays as it stands. With
// `plusIsSpace`, as in a form's query, "+" is a blank.
std::string UnescapeUrlComponent(std::string_view text, bool plusIsSpace = false);

// The scheme of an address (the letters before the first ':', lower-cased), or "" when it has
// none that is well formed.
std::string UrlScheme(std::string_view url);

// An address from content, a text or a server may be opened only when its scheme is http, https
// or mailto and it holds no white space or control character.
bool IsOpenableExternalUrl(std::string_view url);

}  // namespace engine
