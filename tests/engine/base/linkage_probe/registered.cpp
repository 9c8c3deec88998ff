// The file of the probe library that nothing names: it only registers a type.
#include "engine/core/component.h"

namespace {
class RegisteredProbe : public engine::Component {};
ENGINE_REGISTER_COMPONENT(RegisteredProbe, "Probe.Registered");
}  // namespace
