#pragma once
// A small canvas of widgets with Korean texts for demos and render checks: a
// title banner, a rounded panel with a toggle, a slider and a drop-down, a
// fish counter and a start button.
#include "platform/ui/canvas.h"

namespace platform::ui {

Canvas* BuildSampleCanvas();

}  // namespace platform::ui
