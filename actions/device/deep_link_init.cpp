/*
 * Logs each deep link that arrives between Start, which subscribes the handler, and OnDestroy,
 * which unsubscribes it. The handler writes the address, the raw query and the parsed pairs.
 * MaskUri hands the query part to MaskQuery, and both use EscapeControls, so a line break inside a
 * link cannot begin a log line of its own.
 */
#include "actions/device/deep_link_init.h"

#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

using engine::device::DeepLink;
using engine::device::DeepLinks;

ENGINE_REGISTER_COMPONENT(DeepLinkInit, "DeepLinkInit");

void DeepLinkInit::Awake() {
  Component::Awake();
  engine::DontDestroyOnLoad(gameObject());
}

void DeepLinkInit::Start() {
  Component::Start();
  DeepLinks::linkActivated().Add(this, &DeepLinkInit::OnDeepLinkActivated);
}

void DeepLinkInit::OnDestroy() {
  Component::OnDestroy();
  // Takes the same object and method that Start added, or the event would keep calling a destroyed
  // component.
  DeepLinks::linkActivated().Remove(this, &DeepLinkInit::OnDeepLinkActivated);
}

void DeepLinkInit::OnDeepLinkActivated(const DeepLink& link) {
  engine::Log::Info("Deep Link URI: " + MaskUri(link.uri), this);
  engine::Log::Info("Deep Link raw query string: " + MaskQuery(link.rawQuery), this);
  engine::Log::Info("Deep Link query string:", this);
  for (const auto& [key, value] : link.query)
    engine::Log::Info(EscapeControls(key) + " " + (value.empty() ? "" : kMask), this);
}

std::string DeepLinkInit::EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, so UTF-8 bytes from 0x80 up pass unchanged instead of comparing as negative.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string DeepLinkInit::MaskQuery(std::string_view rawQuery) {
  std::string out;
  while (true) {
    // A piece without = stays a bare key: a=1&b becomes a=***&b.
    const size_t amp = rawQuery.find('&');
    const std::string_view piece = rawQuery.substr(0, amp);
    const size_t eq = piece.find('=');
    out += EscapeControls(piece.substr(0, eq));
    if (eq != std::string_view::npos) out += std::string("=") + kMask;
    if (amp == std::string_view::npos) break;
    out += '&';
    rawQuery.remove_prefix(amp + 1);
  }
  return out;
}

std::string DeepLinkInit::MaskUri(std::string_view uri) {
  const size_t hash = uri.find('#');
  const size_t question = uri.find('?');
  std::string out;
  // With no # the comparison still holds, since npos is the largest value. A ? after the # belongs
  // to the fragment. p?k=1#f becomes p?k=***#***.
  if (question != std::string_view::npos && question < hash) {
    out = EscapeControls(uri.substr(0, question)) + "?" +
          MaskQuery(uri.substr(question + 1,
                               hash == std::string_view::npos ? hash : hash - question - 1));
  } else {
    out = EscapeControls(uri.substr(0, hash));
  }
  if (hash != std::string_view::npos) out += std::string("#") + kMask;
  return out;
}
