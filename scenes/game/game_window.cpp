#include "scenes/game/game_window.h"

#include <cstdio>

#include "platform/audio/audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/base/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input.h"
#include "platform/render/window_options.h"
#include "platform/render_gl/window.h"
#include "platform/ads/ad_overlay.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "scenes/game/game_scene.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/title/title_scene.h"

namespace Mewlark::Scenes {

int RunWindowedGame(std::vector<std::string>& args) {
    platform::WindowOptions opts;
    std::string error;
    if (!platform::WindowOptions::FromArgs(args, opts, &error)) {
        std::fprintf(stderr, "mewlark: %s\n", error.c_str());
        return 2;
    }
    if (!args.empty()) {
        std::fprintf(stderr, "mewlark: unknown option '%s'\n", args.front().c_str());
        return 2;
    }
    std::string why;
    if (auto device = platform::OpenSdlAudioDevice(&why)) platform::Audio::SetDevice(std::move(device));
    else platform::Log::Warning("no sound: " + why);
    platform::Input::Install();
    platform::ui::InstallImGuiDrawing();
    platform::ads::AdOverlay::Install();
    RegisterPopupTemplates();
    RegisterTitleScene();
    RegisterGameScene(GameSceneOptions{});
    platform::SceneManager::LoadScene(kLobbyScene);
    return platform::RunWindowed(opts);
}

}  // namespace Mewlark::Scenes
