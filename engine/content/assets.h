#pragma once

// The asset types live in engine/assets, below the content system, and audio clips in
// engine/audio; this path stays for the code that includes them from here.
#include "engine/assets/assets.h"
#include "engine/audio/audio_clip.h"
