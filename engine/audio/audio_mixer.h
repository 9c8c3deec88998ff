#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace engine {

// A mixer asset: only its exposed float parameters can be reached by name.
class AudioMixer : public Object {
 public:
  // Makes a parameter reachable, with its value; the content system calls it.
  void ExposeParameter(std::string name, float value);
  // False when the mixer exposes no parameter of that name.
  bool SetFloat(std::string_view name, float value);
  bool GetFloat(std::string_view name, float& value) const;
  // The gain that the exposed volumes give the output: every parameter whose name ends in
  // "Volume" is a level in decibels (0 full, -80 silent), and the levels add up; at most 1.
  float outputGain() const;

 private:
  std::map<std::string, float, std::less<>> parameters_;
};

}  // namespace engine
