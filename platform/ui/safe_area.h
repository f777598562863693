#pragma once
// SafeArea: fits its rectangle to the screen's safe area (the part not hidden
// by a notch or rounded corners), through its anchors, each time it is
// enabled and whenever the screen's safe area or size changes.
#include "platform/core/game_object.h"
#include "platform/core/screen.h"

namespace platform::ui {

class SafeArea : public Component {
public:
    SafeArea() = default;
    SafeArea(const SafeArea&) = default;
    void OnEnable() override { Apply(); }
    void Update() override;
    void Apply();

private:
    Rect applied_{-1, -1, -1, -1};
    int w_ = 0, h_ = 0;
};

}  // namespace platform::ui
