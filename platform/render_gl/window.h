#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, the GL renderer
// and the Dear ImGui host.
//
// The window is portrait, resizable, at the 720x1280 reference shape scaled to
// fit the desktop (450x800 by default); F11 toggles full screen. It writes the
// drawable size into platform::Screen and feeds SDL's keys, mouse and focus
// into platform::Input.
//
// Each frame (Render): the 3D scene for every camera, then Dear ImGui:
// onImGuiDraw is raised between ImGui::NewFrame and ImGui::Render, so UI code
// draws on top of the scene. onImGuiSetup is raised once, after the ImGui
// context exists and before the first frame: fonts are added there.
// onImGuiShutdown is raised when the window closes, while the ImGui and GL
// contexts still exist: GL textures made for ImGui are released there.
//
//   platform::WindowOptions opts;
//   platform::WindowOptions::FromArgs(args, opts, &error);
//   return platform::RunWindowed(opts);   // until the window closes or App::Quit
#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/render/graphics.h"
#include "platform/render/window_options.h"

struct SDL_Window;

namespace platform {

class GLRenderer;

class Window {
public:
    static inline Event<> onImGuiSetup;
    static inline Event<> onImGuiDraw;
    static inline Event<> onImGuiShutdown;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window, the GL context, the renderer and ImGui. False (with
    // the reason in the log) when there is no display or no GL 3.3.
    bool Open(const WindowOptions& options);
    void Close();
    bool isOpen() const { return window_ != nullptr; }
    // The window being drawn (null when none is open).
    static Window* current() { return current_; }

    // Handles pending SDL events. False once the window has been asked to close.
    bool PollEvents();
    // Draws the scene and the ImGui layer into the back buffer.
    void Render();
    // Clears the back buffer and nothing more (the benchmark's empty frame).
    void RenderEmpty();
    // Shows the back buffer.
    void Present();
    // Writes the back buffer (what Render drew) as a PNG; makes the folder.
    bool SaveScreenshot(const std::string& path);
    // Waits for the GL work queued so far (for timing).
    void Finish();

    void SetFullScreen(bool on);
    void ToggleFullScreen() { SetFullScreen(!fullScreen_); }
    bool fullScreen() const { return fullScreen_; }
    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    bool vsyncActive() const { return vsync_; }
    // The last frame's figures (3D draw calls, instances, ImGui commands).
    const RenderStats& stats() const { return stats_; }
    GLRenderer& renderer() { return *renderer_; }
    SDL_Window* sdlWindow() const { return window_; }

private:
    void UpdateSize();
    void HandleEvent(const void* sdlEvent);

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    std::unique_ptr<GLRenderer> renderer_;
    bool imgui_ = false;
    bool fullScreen_ = false;
    bool vsync_ = false;
    bool closeRequested_ = false;
    int windowW_ = 0, windowH_ = 0;
    int drawableW_ = 0, drawableH_ = 0;
    RenderStats stats_;
    static inline Window* current_ = nullptr;
};

// Opens a window and runs the engine in it until the window closes or the
// game quits: events, Engine::Frame with the real frame time (or fixed 1/60 s
// steps), render, swap. With --screenshot it saves frame N and quits.
// `eachFrame` (optional) runs after each engine frame, before drawing.
// Returns the process exit code: 0, 1 when no window could be opened, 2 when
// the screenshot could not be written.
int RunWindowed(const WindowOptions& options, const std::function<void()>& eachFrame = {});

}  // namespace platform
