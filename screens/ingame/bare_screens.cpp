/*
 * Registers two screens whose whole behaviour comes from the shared template, during static
 * initialization.
 */
#include "screens/ingame/bare_screens.h"

#include "screens/actions/screen_actions.h"

[[maybe_unused]] static const bool mainRegistered =
    Porrel::RegisterScreen<MainScreenController>("", "MainScreenController");
[[maybe_unused]] static const bool gameRegistered =
    Porrel::RegisterScreen<InnerGameScreenController>("", "InnerGameScreenController");
