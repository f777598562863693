/*
 * Opens an SDL2 window with an OpenGL 3.3 core context, hosts Dear ImGui on top of the scene
 * renderer and runs the engine's frame loop in it. Open builds the pieces in dependency order and
 * Close takes them down in reverse. In a pass of RunWindowed, PollEvents hands SDL events to ImGui
 * and then to Input, the engine advances, Render fills the back buffer and Present swaps it. The
 * sizes cached by UpdateSize link these steps: they scale the pointer, set the viewport and size
 * the screenshot.
 */
#include "platform/render_gl/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/render_settings.h"
#include "platform/render_gl/gl_renderer.h"

namespace platform {

namespace {

// Letters, digits and F1 to F12 are mapped by offset, which relies on KeyCode keeping each of
// these runs consecutive and in SDL's order: SDLK_c lies 2 after SDLK_a and becomes KeyCode::A +
// 2. Unmapped keys give None, which HandleEvent does not feed to Input.
KeyCode TranslateKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        default: return KeyCode::None;
    }
}

// SDL numbers the buttons left 1, middle 2, right 3, so right and middle change places here and a
// plain subtraction would not do. Other buttons give -1, which HandleEvent drops.
int TranslateButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

Window::Window() = default;
Window::~Window() { Close(); }

// An already open window returns true at once and the new options go unused. Once the window
// exists, a failure goes through Close, which frees whatever has been built so far.
bool Window::Open(const WindowOptions& options) {
    if (window_) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Error(Format("Window: SDL cannot start video: {0}", SDL_GetError()));
        return false;
    }
    // These attributes act only on windows and contexts created afterwards, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    int w = options.width, h = options.height;
    // If either size is not positive, both are handed to FitToDesktop. When SDL cannot tell the
    // usable area, it is passed as 0 by 0.
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        WindowOptions::FitToDesktop(usable.w, usable.h, w, h);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        Log::Error(Format("Window: cannot open a {0}x{1} window: {2}", w, h, SDL_GetError()));
        // Undoes SDL_Init here because Close quits the subsystems only when window_ is set.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        return false;
    }
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_) {
        Log::Error(Format("Window: no OpenGL 3.3 core context: {0}", SDL_GetError()));
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_));
    // epoxy gives major times 10 plus minor, so 3.3 reads 33. The query needs a current context,
    // hence the call before it.
    if (epoxy_gl_version() < 33) {
        Log::Error(Format("Window: OpenGL {0}.{1} is too old (3.3 needed)", epoxy_gl_version() / 10,
                          epoxy_gl_version() % 10));
        Close();
        return false;
    }
    // True only if vsync was wanted and the driver accepted the interval; otherwise RunWindowed
    // paces the loop from the start.
    vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    Log::Info(Format("Window: {0}x{1}, OpenGL {2} on {3}", w, h,
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER))));

    renderer_ = std::make_unique<GLRenderer>();
    // After a failed Init, Close still calls Shutdown on the renderer, so Shutdown must cope with
    // a partial start.
    if (!renderer_->Init()) {
        Close();
        return false;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the program
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(window_, glContext_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Raised only after both backends are initialised, because Close shuts both down when it is
    // set.
    imgui_ = true;
    current_ = this;
    // Must come before the device objects are created: a font added after the atlas texture is
    // built would not be in it.
    onImGuiSetup.Invoke();
    // Build the font atlas now, so the 3D labels can use it from frame one.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    if (!io.Fonts->Fonts.empty()) {
        ImFont* font = io.FontDefault ? io.FontDefault : io.Fonts->Fonts[0];
        // TexID carries the GL texture name widened to a pointer-sized value; uintptr_t is the
        // step that lets it be narrowed back.
        renderer_->SetLabelFont(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(io.Fonts->TexID)), font);
    }

    Input::Install();
    UpdateSize();
    SetFullScreen(options.fullScreen);
    closeRequested_ = false;
    return true;
}

// Each piece is tested and then cleared, so a second call finds nothing to do and Open may be
// called again.
void Window::Close() {
    if (imgui_) {
        // The shutdown handlers and the OpenGL backend delete GL objects, which works only with
        // this window's context current.
        if (glContext_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_));
        onImGuiShutdown.Invoke();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imgui_ = false;
    }
    if (current_ == this) current_ = nullptr;
    if (renderer_) {
        renderer_->Shutdown();
        renderer_.reset();
    }
    if (glContext_) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
        glContext_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

// Keeps two sizes: window points, in which SDL reports the mouse, and drawable pixels, in which GL
// and Screen work. With a display scale of 2, a 450x800 window has a 900x1600 drawable.
void Window::UpdateSize() {
    if (!window_) return;
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    // Screen stays at 1 or more, so dividing by its size is possible even with an empty drawable.
    // drawableW_ and drawableH_ keep the 0, which SaveScreenshot tests for.
    Screen::width = std::max(1, drawableW_);
    Screen::height = std::max(1, drawableH_);
    Screen::safeArea = {0, 0, float(Screen::width), float(Screen::height)};
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::dpi = ddpi;
}

void Window::SetFullScreen(bool on) {
    if (!window_) return;
    // If SDL refuses, fullScreen_ and Screen keep the old state, so the next toggle tries the same
    // switch again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(Format("Window: cannot switch full screen: {0}", SDL_GetError()));
        return;
    }
    fullScreen_ = on;
    Screen::fullScreen = on;
    UpdateSize();
}

void Window::HandleEvent(const void* p) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(p);
    auto toScreen = [&](int x, int y) {
        // Window points to drawable pixels, origin at the bottom-left.
        float sx = windowW_ > 0 ? float(drawableW_) / float(windowW_) : 1.f;
        float sy = windowH_ > 0 ? float(drawableH_) / float(windowH_) : 1.f;
        // With a 450x800 window on a 900x1600 drawable, the point (100, 200) becomes (200, 1600 -
        // 400) = (200, 1200).
        return Vector2{float(x) * sx, float(drawableH_) - float(y) * sy};
    };
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Input::FeedFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Input::FeedFocus(false);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    closeRequested_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key repeats KEYDOWN. Dropping the repeats gives Input one press and stops a
            // held F11 from flipping full screen back and forth.
            if (e.key.repeat) break;
            const bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.keysym.sym == SDLK_F11) ToggleFullScreen();
            KeyCode k = TranslateKey(e.key.keysym.sym);
            if (k != KeyCode::None) Input::FeedKey(k, down);
            break;
        }
        case SDL_MOUSEMOTION:
            Input::FeedPointer(toScreen(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = TranslateButton(e.button.button);
            if (b < 0) break;
            // The position goes first, so Input has the pointer at the spot of the click when the
            // button arrives.
            Input::FeedPointer(toScreen(e.button.x, e.button.y));
            Input::FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        default:
            break;
    }
}

// Drains the whole queue before answering, so events behind a close request are still handled.
// closeRequested_ stays set until the next Open.
bool Window::PollEvents() {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees the event first but holds nothing back: Input is fed even when the pointer is
        // over the UI.
        if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
        HandleEvent(&e);
    }
    return !closeRequested_;
}

void Window::Render() {
    if (!window_) return;
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_));
    renderer_->RenderScene(drawableW_, drawableH_);
    stats_ = renderer_->stats();
    if (imgui_) {
        // Both backends go before ImGui::NewFrame, which needs the display size and input they
        // supply.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        onImGuiDraw.Invoke();
        ImGui::Render();
        glViewport(0, 0, drawableW_, drawableH_);
        ImDrawData* dd = ImGui::GetDrawData();
        ImGui_ImplOpenGL3_RenderDrawData(dd);
        int cmds = 0;
        // Counts commands and not lists: two lists with 3 and 4 commands give 7. The loop
        // condition also covers a null dd.
        for (int i = 0; dd && i < dd->CmdListsCount; ++i) cmds += dd->CmdLists[i]->CmdBuffer.Size;
        stats_.uiDrawCalls = cmds;
    }
    Graphics::lastFrameStats = stats_;
}

// Relies on the context already being current, and leaves Graphics::lastFrameStats as the last
// Render set it.
void Window::RenderEmpty() {
    if (!window_) return;
    renderer_->RenderEmpty(drawableW_, drawableH_, RenderSettings::fogColor);
    stats_ = renderer_->stats();
}

void Window::Present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::Finish() {
    if (window_) glFinish();
}

// Must run after Render and before Present, because the back buffer's contents are undefined once
// it has been swapped.
bool Window::SaveScreenshot(const std::string& path) {
    if (!window_ || drawableW_ <= 0 || drawableH_ <= 0) return false;
    const int w = drawableW_, h = drawableH_;
    // Four bytes a pixel, multiplied as size_t so that a large drawable does not overflow int;
    // 720x1280 takes 3,686,400 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Rows must come without padding, since the flip below takes each one to be exactly w * 4
    // bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; PNG rows top-down. The image is opaque.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // With h = 3, output rows 0, 1 and 2 take GL rows 2, 1 and 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[static_cast<size_t>(h - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    std::error_code ec;
    std::filesystem::path p(path);
    // A bare file name has no folder to make. The error code is not examined: a folder that could
    // not be made shows up as a failed write below.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
        Log::Error(Format("Window: cannot write the screenshot {0}", path));
        return false;
    }
    Log::Info(Format("Window: screenshot {0} ({1}x{2})", path, w, h));
    return true;
}

int RunWindowed(const WindowOptions& options, const std::function<void()>& eachFrame) {
    Window window;
    if (!window.Open(options)) return 1;
    using Clock = std::chrono::steady_clock;
    // A screenshot run also uses fixed steps, so frame N stands for the same game time whatever
    // the machine's speed.
    const bool fixed = options.fixedStep || options.screenshotRequested();
    auto last = Clock::now();
    int frame = 0;
    int rc = 0;
    Engine& engine = Engine::Get();
    // A swap interval of 1 may be accepted and still not wait (a virtual
    // display): if the first frames come faster than the display refreshes,
    // the loop keeps to the target frame rate itself.
    bool paced = !window.vsyncActive();
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(window.sdlWindow(), &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    constexpr int kProbeFrames = 30;
    auto probeStart = last;
    while (window.PollEvents()) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // The first frame has no earlier one to measure against, so it gets the fixed step too.
        if (fixed || frame == 0) dt = options.fixedStepSeconds;
        dt = std::clamp(dt, 0.0, 0.1);  // a stall (a drag of the window) is not a leap in game time
        engine.Frame(dt);
        // A quit ends the loop before drawing, so this frame is neither counted nor shown.
        if (engine.quitRequested || App::quitRequested()) break;
        if (eachFrame) eachFrame();
        window.Render();
        ++frame;
        // Taken while the back buffer still holds the frame. Frames count from 1 here, so a
        // screenshotFrame of 1 or less captures the first.
        if (options.screenshotRequested() && frame >= options.screenshotFrame) {
            rc = window.SaveScreenshot(options.screenshotPath) ? 0 : 2;
            break;
        }
        window.Present();
        if (options.maxFrames > 0 && frame >= options.maxFrames) break;
        // The probe's clock starts once frame 1 has been shown, which keeps start-up work out of
        // the mean; it then covers frames 2 to 31.
        if (!paced && frame == 1) probeStart = Clock::now();
        if (!paced && frame == 1 + kProbeFrames) {
            const double mean = std::chrono::duration<double>(Clock::now() - probeStart).count() / kProbeFrames;
            // At 60 Hz a waiting vsync gives about 16.7 ms a frame, so a mean below 0.75 / 60 s =
            // 12.5 ms shows that it does not wait.
            if (mean < 0.75 / refresh) {
                paced = true;
                Log::Info(Format("Window: vsync does not wait ({0} µs a frame at {1} Hz); keeping to the target frame rate",
                                 static_cast<long long>(mean * 1e6), refresh));
            }
        }
        // Without a waiting vsync, keep to the target frame rate (a capture runs flat out).
        // A target of -1 asks for the platform's default: the display's rate.
        const int fps = App::targetFrameRate() > 0 ? App::targetFrameRate() : refresh;
        if (paced && !options.screenshotRequested() && fps > 0) {
            // Counted from the start of the frame, so work is part of the interval: at 60 fps, 5
            // ms of work leaves about 11.7 ms of sleep. After a longer frame the sleep returns at
            // once.
            auto target = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(target);
        }
    }
    window.Close();
    return rc;
}

}  // namespace platform
