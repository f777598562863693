#pragma once
// The run HUD's tuning panel (DebugPopup): four value sliders with their
// reset buttons, a button that shows or hides the debug text, and the text.
// Hidden until the version label is tapped.
namespace platform {
class Transform;
}

namespace Mewlark {
class DebugPopup;
}

namespace Mewlark::Scenes {

DebugPopup* BuildDebugPopup(platform::Transform* parent);

}  // namespace Mewlark::Scenes
