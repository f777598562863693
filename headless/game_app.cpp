#include "headless/game_app.h"

#include <cstdio>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/crypto/deployment_key.h"
#include "scenes/game/game_services.h"
#include "headless/headless_game.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
void Usage() {
    std::fputs(
        "usage: mewlark [--data-dir DIR] [--set key=value ...] [--fullscreen] [--screenshot PATH --screenshot-frame N]\n"
        "       mewlark --headless [--seed N] [--frames N | --seconds S] [--input FILE] [--maps FILE]\n"
        "               [--report FILE] [--autopilot] [--autopilot-skill perfect|human] [--max-distance M]\n"
        "               [--keep-running] [--lobby]\n",
        stderr);
}
bool NeedValue(const std::vector<std::string>& a, size_t i) {
    if (i + 1 < a.size()) return true;
    std::fprintf(stderr, "mewlark: %s needs a value\n", a[i].c_str());
    return false;
}
}  // namespace

int GameMain(std::vector<std::string> args, std::atomic<long long>* allocationCounter, WindowedRunner windowed) {
    Config::ApplyArgs(args);
    HeadlessOptions h;
    bool headless = false;
    std::string dataDir;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto intArg = [&](long long& out) {
            if (!NeedValue(args, i)) return false;
            auto v = ParseInt(args[++i]);
            if (!v || *v < 0) {
                std::fprintf(stderr, "mewlark: %s expects a whole number, got '%s'\n", a.c_str(), args[i].c_str());
                return false;
            }
            out = *v;
            return true;
        };
        auto numArg = [&](double& out) {
            if (!NeedValue(args, i)) return false;
            auto v = ParseDouble(args[++i]);
            if (!v || *v < 0) {
                std::fprintf(stderr, "mewlark: %s expects a number, got '%s'\n", a.c_str(), args[i].c_str());
                return false;
            }
            out = *v;
            return true;
        };
        auto textArg = [&](std::string& out) {
            if (!NeedValue(args, i)) return false;
            out = args[++i];
            return true;
        };
        long long n = 0;
        if (a == "--headless") headless = true;
        else if (a == "--lobby") h.lobby = true;
        else if (a == "--autopilot") h.autopilot = true;
        else if (a == "--keep-running") h.stopAtGameOver = false;
        else if (a == "--autopilot-skill") {
            if (!textArg(h.autopilotSkill)) return 2;
            if (h.autopilotSkill != "perfect" && h.autopilotSkill != "human") {
                std::fprintf(stderr, "mewlark: --autopilot-skill expects perfect or human, got '%s'\n",
                             h.autopilotSkill.c_str());
                return 2;
            }
            h.autopilot = true;
        }
        else if (a == "--seed") {
            if (!intArg(n)) return 2;
            h.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--frames") {
            if (!intArg(h.frames)) return 2;
        } else if (a == "--seconds") {
            if (!numArg(h.seconds)) return 2;
        } else if (a == "--trace") {
            long long every = 0;
            if (!intArg(every)) return 2;
            h.traceEvery = static_cast<int>(every);
        } else if (a == "--max-distance") {
            if (!numArg(h.maxDistance)) return 2;
        } else if (a == "--input") {
            if (!textArg(h.inputFile)) return 2;
        } else if (a == "--maps") {
            if (!textArg(h.mapsFile)) return 2;
        } else if (a == "--report") {
            if (!textArg(h.reportFile)) return 2;
        } else if (a == "--data-dir") {
            if (!textArg(dataDir)) return 2;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            rest.push_back(a);  // window flags, or a mistake reported below
        }
    }
    if (headless && !rest.empty()) {
        std::fprintf(stderr, "mewlark: unknown option '%s'\n", rest.front().c_str());
        Usage();
        return 2;
    }
    if (!dataDir.empty()) SetDataDir(dataDir);
    if (!MakeDirs(DataDir())) {
        std::fprintf(stderr, "mewlark: cannot create the data folder %s\n", DataDir().c_str());
        return 2;
    }
    Config::Load(ResourceDir());
    // The in-process service starts with the notices and events we ship.
    if (Config::Get("server.notices.file").empty())
        Config::Set("server.notices.file", ResourceDir() + "/notices/shipped.json");
    Log::OpenFile(DataDir() + "/mewlark.log");
    // No key ships with the game. The embedded default makes its own on first
    // start (kept in the data folder) and the in-process service reads the
    // same settings; a configured key wins.
    if (Config::Get("backend.mode", "embedded") == "embedded") crypto::DeploymentKey("signin.local.key", 48);
    else if (Config::Get("signin.local.key").empty())
        Log::Error("settings: signin.local.key is not set; provider sign-in against backend.url cannot work");
    crypto::DeploymentKey("cipher.key", 16);
    // log.level "debug" also writes the routine traffic (table writes, sends) to the file.
    std::string level = Config::Get("log.level", "info");
    if (const LogLevel* l = ParseLogLevel(level)) Log::SetFileLevel(*l);
    else Log::Warning("settings: log.level '" + level + "' is not debug, info, warning or error; using info");
    if (headless) Log::SetStderrLevel(LogLevel::Warning);
    if (!Prefs::Open(DataDir() + "/prefs.sqlite")) return 2;

    // A closed window, the end of a headless run, a quit event, SIGINT and
    // SIGTERM all leave through the same door: the engine is torn down, so
    // every component's OnDestroy runs and the session sends what is queued.
    App::QuitOnSignals();
    int rc = 0;
    StartGameServices(Config::GetInt("game.signin.wait.seconds", 10));
    if (headless) {
        g_allocationCounter = allocationCounter;
        rc = RunHeadless(h);
    } else if (!windowed) {
        std::fputs("mewlark: this build has no window; use --headless\n", stderr);
        rc = 2;
    } else {
        if (!h.inputFile.empty()) {  // the window plays scripted input too
            rest.push_back("--input");
            rest.push_back(h.inputFile);
        }
        if (h.frames >= 0) {  // and stops after --frames N as the headless game does
            rest.push_back("--frames");
            rest.push_back(std::to_string(h.frames));
        }
        rc = windowed(rest);
    }
    Engine::Get().Reset();
    return rc;
}

}  // namespace Mewlark::Scenes
