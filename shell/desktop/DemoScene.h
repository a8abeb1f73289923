// The demo scene of the desktop program: the demo layout, a sprite, a path segment and a
// spinning star. The Play button fills the bar; the back key ends the program. Each reaction
// is logged, so a scripted run can be checked from its output.
#pragma once

#include "engine/core/Scene.h"

namespace desktop {

/// The scene, or nullptr when the demo layout cannot be loaded.
eng::RefPtr<eng::Scene> createDemoScene();

} // namespace desktop
