#pragma once

// Listens for links that open the application and logs them; nothing else is done with a
// link. Links come from outside: control characters are escaped and query values and
// fragments masked in the log. Its object survives scene loads.

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/device/deep_links.h"

class DeepLinkInit : public engine::Component {
 public:
  static constexpr const char* kMask = "***";

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnDeepLinkActivated(const engine::device::DeepLink& link);

  // The text with every control character written as \xNN.
  static std::string EscapeControls(std::string_view text);
  // The query with each value replaced by the mask, keys escaped.
  static std::string MaskQuery(std::string_view rawQuery);
  // The address with its query masked and any fragment replaced by the mask.
  static std::string MaskUri(std::string_view uri);
};
