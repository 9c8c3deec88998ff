#pragma once

#include <string_view>

namespace Tovrin::Common {

// The verbose switch of the online layer. Reply texts with player data are written only when
// it is on; tokens, access tokens and signatures are never written at all. Off by default and
// after Engine::Reset.
class OnlineLog {
 public:
  static bool verbose();
  static void SetVerbose(bool verbose);
  // An info line, written only behind the switch.
  static void Verbose(std::string_view text);
};

}  // namespace Tovrin::Common
