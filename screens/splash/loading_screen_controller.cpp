/*
 * Registers the loading screen, which adds no behaviour to the shared template.
 */
#include "screens/splash/loading_screen_controller.h"

#include "screens/actions/screen_actions.h"

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<LoadingScreenController>("", "LoadingScreenController");
