/*
 * Keeps named levels in a map and turns the volume ones into one linear gain. SetFloat and
 * GetFloat work just on names that ExposeParameter has entered; on a miss they return false and
 * change nothing.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixer::ExposeParameter(std::string name, float value) {
  parameters_[std::move(name)] = value;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return false;
  it->second = value;
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return false;
  value = it->second;
  return true;
}

float AudioMixer::outputGain() const {
  constexpr std::string_view kVolume = "Volume";
  constexpr float kSilent = -80;
  float decibels = 0;
  for (const auto& [name, value] : parameters_)
    if (name.size() >= kVolume.size() && name.ends_with(kVolume)) decibels += value;
  if (decibels <= kSilent) return 0;
  // Decibels to amplitude: a sum of -20 gives 10^-1 = 0.1, while +6 would give about 2 and is cut
  // to 1.
  return std::min(1.0f, std::pow(10.0f, decibels / 20));
}

}  // namespace engine
