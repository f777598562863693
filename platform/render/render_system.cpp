/*
 * Ties the render lists and drawing queues to the engine's events: Install only subscribes
 * handlers, and the work happens later, when the engine raises each event.
 */
#include "platform/render/render_system.h"

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_label_3d.h"

namespace platform {

void RenderSystem::Install() {
    // Component constructors call this again and again; without the flag each call would add
    // another set of handlers and animators would advance several times a frame.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Engine& e = Engine::Get();
    e.onFrameStart.Subscribe([] {
        Lines::Clear();
        Graphics::Clear();
    });
    e.onAfterRoutines.Subscribe([] {
        // A pose callback may switch animators on or off: walk a copy.
        static std::vector<Animator*> live;
        // Assigning into the static vector reuses its storage from frame to frame.
        live = Animator::All();
        for (Animator* a : live) {
            if (!a->isLive()) continue;  // left the live set during this walk
            a->Advance(a->updateMode == Animator::UpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
        }
    });
    // Clearing a list also resets its members' indices, so a component freed after the reset finds
    // itself outside the list and its removal does nothing.
    e.onReset.Subscribe([] {
        RenderList<MeshRenderer>::Clear();
        RenderList<Camera>::Clear();
        RenderList<Light>::Clear();
        RenderList<ParticleSystem>::Clear();
        RenderList<Animator>::Clear();
        RenderList<TextLabel3D>::Clear();
        Lines::Clear();
        Graphics::Clear();
        RenderSettings::ResetToDefaults();
    });
}

}  // namespace platform
