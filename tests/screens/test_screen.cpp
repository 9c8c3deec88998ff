/*
 * Registers the test screen with its open action and numbers each instance as it wakes. An engine
 * reset clears the shared counts, so every case starts again at instance 1.
 */
#include "tests/screens/test_screen.h"

#include "engine/core/engine.h"

namespace porrel::testing {

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<TestScreenController, OpenTestScreen>("Tests", "TestScreenController");

namespace {
void ResetCounts() {
  TestScreenController::instances = 0;
  TestScreenController::drawn.clear();
}
ENGINE_STATIC_RESET(ResetCounts);
}  // namespace

void TestScreenController::Awake() {
  ScreenTemplate::Awake();
  // Incremented before it is assigned, leaving 0 for a screen that has not woken.
  number = ++instances;
}

void TestScreenController::DrawMissingBadge() {
  int uses = 0;
  WithChild("[Badge]", [&](engine::GameObject*) { ++uses; });
  WithChild("[Title]", [&](engine::GameObject*) { ++uses; });
  drawn.push_back("uses " + std::to_string(uses));
}

}  // namespace porrel::testing
