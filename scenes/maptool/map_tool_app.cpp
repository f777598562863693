/*
 * Turns a command line into one map editing session and an exit code. MapToolMain works in stages
 * that build on each other: the data folder is chosen before the tool's folder is derived from it,
 * preferences are opened before the window size is read from them, and the scene is built before a
 * document is loaded into it. Headless and windowed runs then come together again for the report
 * and the end of the session. Bad options and failed setup return 2, a document that cannot be
 * opened returns 1.
 */
#include "scenes/maptool/map_tool_app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"

namespace Mewlark::MapTool {
namespace fs = std::filesystem;

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: mewlark-maptool [FILE] [--map ID] [--data-dir DIR] [--legacy MAPS FISH] [--autosave-interval S]\n"
                 "       mewlark-maptool --headless [FILE] [--input SCRIPT] [--frames N] [--paced] [--report OUT]\n");
    return 2;
}

// Reads the scene as the run left it, so it is called before the session is closed. The manager,
// editor and panels must exist; without a loaded map list the report still has "maps", as an empty
// array.
void WriteReport(const std::string& path, const MapToolScene& s) {
    nlohmann::json r;
    MapToolManager& m = *s.manager;
    r["file"] = s.editor->filePath;
    r["maps"] = nlohmann::json::array();
    if (m.LoadedMapListData)
        for (auto& [id, map] : m.LoadedMapListData->mapDataList) r["maps"].push_back(id);
    r["dirty"] = s.editor->Dirty();
    r["autosaveOffered"] = s.editor->autosaveOffered;
    r["status"] = s.editor->statusText;
    r["askShown"] = s.panels->askUI.shown;
    r["askBody"] = s.panels->askUI.body;
    r["selectedMap"] = m.NowSelectedMapId();
    platform::WriteTextFileAtomic(path, r.dump(2) + "\n");
}
}  // namespace

int MapToolMain(std::vector<std::string>& args, const WindowRunner& runWindow) {
    platform::WindowOptions window;
    window.title = "Mewlark map tool";
    std::string error;
    // Goes first and has to take its own flags out of args, since the loop below refuses whatever
    // it does not know.
    if (!platform::WindowOptions::FromArgs(args, window, &error)) {
        std::fprintf(stderr, "mewlark-maptool: %s\n", error.c_str());
        return 2;
    }
    bool headless = false, paced = false;
    std::string file, inputFile, reportFile, dataDir, legacyMaps, legacyFish;
    long frames = 0;
    // -1 stands for no map requested, so a map with that id cannot be chosen here.
    int startMap = -1;
    double autosave = 60;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the flag's value. At the end of the list it returns false and changes
        // nothing, so a flag without its value matches no branch and ends as an unknown option. A
        // value is taken as it comes, even if it starts with a dash.
        auto next = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        // The first bare word becomes the document; a second one finds file already filled and is
        // refused.
        if (a == "--headless") headless = true;
        else if (a == "--paced") paced = true;
        else if (a == "--input" && next(&inputFile)) {}
        else if (a == "--report" && next(&reportFile)) {}
        else if (a == "--data-dir" && next(&dataDir)) {}
        else if (a == "--legacy" && next(&legacyMaps) && next(&legacyFish)) {}
        else if (a == "--autosave-interval" && next(&v)) autosave = std::atof(v.c_str());
        else if (a == "--map" && next(&v)) startMap = std::atoi(v.c_str());
        else if (!a.empty() && a[0] != '-' && file.empty()) file = a;
        else {
            std::fprintf(stderr, "mewlark-maptool: unknown option '%s'\n", a.c_str());
            return Usage();
        }
    }
    frames = window.maxFrames;  // --frames is one of the window flags
    // Also catches text that is not a number, which atof turns into 0.
    if (autosave <= 0) {
        std::fprintf(stderr, "mewlark-maptool: --autosave-interval must be positive\n");
        return 2;
    }
    if (!dataDir.empty()) platform::SetDataDir(dataDir);
    std::string toolFolder = platform::DataDir() + "/maptool";
    std::error_code ec;
    // An existing folder is not an error here, and missing parents are created as well.
    fs::create_directories(toolFolder, ec);
    if (ec) {
        std::fprintf(stderr, "mewlark-maptool: cannot create %s\n", toolFolder.c_str());
        return 2;
    }
    if (headless) platform::Log::SetStderrLevel(platform::LogLevel::Warning);
    if (!platform::Prefs::Open(toolFolder + "/prefs.sqlite")) return 2;
    DebugLogFile debugLog;  // DebugLog.txt in the working directory

    platform::Engine& engine = platform::Engine::Get();
    // Scene time is tied to the frame count: 600 headless frames are 10 seconds, however fast they
    // run.
    engine.SetHeadlessStep(1.0 / 60.0);
    platform::Input::Install();
    std::unique_ptr<platform::InputScript> script;
    if (!inputFile.empty()) {
        script = platform::InputScript::Load(inputFile);
        if (!script) {
            std::fprintf(stderr, "mewlark-maptool: cannot read the input file %s\n", inputFile.c_str());
            return 2;
        }
    }

    MapToolSceneOptions so;
    so.toolFolder = toolFolder;
    so.autosaveInterval = autosave;
    MapToolScene scene = BuildMapToolScene(so);
    MapToolEditor& editor = *scene.editor;
    if (!legacyMaps.empty()) {
        // An import takes precedence over FILE, which is then not read and only becomes the
        // imported document's path.
        editor.ImportLegacy(legacyMaps, legacyFish);
        if (!file.empty()) editor.filePath = file;
    } else if (!file.empty()) {
        if (fs::exists(file, ec)) {
            if (!editor.Open(file)) {
                std::fprintf(stderr, "mewlark-maptool: %s\n", editor.statusText.c_str());
                return 1;
            }
        } else {
            editor.NewDocument(file);
        }
    } else {
        editor.NewDocument("");
    }

    // Has to follow the loading above, which supplies the maps. An unknown id only prints a
    // message and the session goes on.
    if (startMap != -1 && scene.manager->LoadedMapListData) {
        if (scene.manager->LoadedMapListData->mapDataList.count(startMap)) {
            scene.manager->SetNowSelectedMapId(startMap);
            scene.panels->mapListUI.Open();
        } else {
            std::fprintf(stderr, "mewlark-maptool: the document has no map %d\n", startMap);
        }
    }
    // Only the window runner changes this, so a headless run that gets to the end returns 0.
    int rc = 0;
    if (headless) {
        if (script) script->Start();
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        for (long f = 0;; ++f) {
            // A frame limit decides alone, even when the script finishes earlier: with 3, frames
            // 0, 1 and 2 are stepped. Without a limit, f > 0 guarantees one step, which is the
            // whole run if there is no script.
            if (frames > 0 && f >= frames) break;
            if (frames <= 0 && (!script || script->finished()) && f > 0) break;
            engine.StepFrames(1);
            if (engine.quitRequested) break;
            if (paced) {
                // Counts from the previous deadline and not from now, so a late frame is made up:
                // after one of 20 ms the next has about 13.3 ms left.
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
    } else {
        if (!runWindow) {
            std::fprintf(stderr, "mewlark-maptool: built without a window; use --headless\n");
            return 2;
        }
        if (script) script->Start();
        // Width 0 means that no size was given; the size stored after the last windowed run is
        // used, or 720 x 1280 the first time.
        if (window.width == 0) {
            window.width = platform::Prefs::GetInt("ScreenWidth", 720);
            window.height = platform::Prefs::GetInt("ScreenHeight", 1280);
        }
        rc = runWindow(scene, window);
        platform::Prefs::SetInt("ScreenWidth", platform::Screen::width);
        platform::Prefs::SetInt("ScreenHeight", platform::Screen::height);
    }
    if (!reportFile.empty()) WriteReport(reportFile, scene);
    // A session that ends here ends cleanly: no crash offer next time.
    editor.quitNow = true;
    scene.editor->files->EndSession();
    return rc;
}

}  // namespace Mewlark::MapTool
