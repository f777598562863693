#pragma once
// Engine hooks of the render layer: clears the immediate-drawing queues when a
// frame starts, advances animators after the routines, and forgets all render
// state when the engine resets. Installed on first use of any render component.
namespace platform {

class RenderSystem {
public:
    static void Install();
};

}  // namespace platform
