/*
 * Turns the command line into a running window: options are read first, then sound, input, drawing
 * and scene builders are set up, the lobby is requested and the window loop takes over. Bad
 * options return 2 before anything is installed; otherwise the loop's own result is returned.
 * Templates and scenes are registered before the first LoadScene, since loading looks them up.
 */
#include "scenes/game/game_window.h"

#include <cstdio>
#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/base/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/render/window_options.h"
#include "platform/render_gl/window.h"
#include "platform/ads/ad_overlay.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "scenes/community/community_templates.h"
#include "scenes/community/embedded_donation.h"
#include "scenes/game/game_scene.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/lobby/lobby_scene.h"
#include "scenes/popups/settings_popup_templates.h"
#include "scenes/upgrade/upgrade_popup_scene.h"

namespace Mewlark::Scenes {

int RunWindowedGame(std::vector<std::string>& args) {
    // --input FILE: scripted input, as in the headless game (screenshot runs).
    std::unique_ptr<platform::InputScript> script;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--input") continue;
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "mewlark: --input needs a file\n");
            return 2;
        }
        script = platform::InputScript::Load(args[i + 1]);
        if (!script) {
            std::fprintf(stderr, "mewlark: cannot read the input file %s\n", args[i + 1].c_str());
            return 2;
        }
        // Removes the flag and its file name, because leftover arguments are rejected below. {"a",
        // "--input", "f", "b"} becomes {"a", "b"}. The loop ends here, so only the first --input
        // is handled.
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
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
    // A missing sound device is not fatal: the game warns and plays on silently.
    if (auto device = platform::OpenSdlAudioDevice(&why)) platform::Audio::SetDevice(std::move(device));
    else platform::Log::Warning("no sound: " + why);
    platform::Input::Install();
    platform::ui::InstallImGuiDrawing();
    platform::ads::AdOverlay::Install();
    RegisterPopupTemplates();
    RegisterSettingsPopupTemplates();
    RegisterUpgradePopupTemplate();
    RegisterCommunityTemplates();
    StartDonationService();  // in-process on loopback unless donation.mode is remote
    RegisterLobbyScene();
    RegisterGameScene(GameSceneOptions{});
    platform::SceneManager::LoadScene(kLobbyScene);
    // The script stays owned by this function, so it lives until the window loop has returned.
    if (script) script->Start();
    int rc = platform::RunWindowed(opts);
    // The result is held in rc so that the donation service is stopped before returning.
    StopDonationService();
    return rc;
}

}  // namespace Mewlark::Scenes
