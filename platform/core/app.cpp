/*
 * Keeps process-wide application state and carries out requests on it: quitting, opening
 * addresses, choosing the platform kind and reporting focus. Most settings sit in one shared state
 * object, while the quit request lives in the engine and the frame rate in Time. A signal only
 * raises a flag, which the quit query combines with the engine's own, so the program has to poll
 * it.
 */
#include "platform/core/app.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/config.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"

#include <csignal>

extern char** environ;

namespace platform {
namespace {
struct AppState {
    std::function<bool(const std::string&)> opener;
    bool platformSet = false;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string version = "1.0.0";
    std::string identifier = "com.mewlark.runner";
    bool neverSleep = false;
    bool focused = true;
};
AppState& S() {
    // Built on first use, so it does not depend on the order in which globals are initialised.
    static AppState s;
    return s;
}

// Blocks until the opener exits, and reports success only for exit status 0.
bool SpawnOpener(const std::string& url) {
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open returns quickly after handing the address over; reap it so it
    // leaves no zombie.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

// A volatile sig_atomic_t is a type that a signal handler may portably write, so the handler does
// nothing beyond setting it.
volatile std::sig_atomic_t g_quitSignal = 0;
extern "C" void OnQuitSignal(int) { g_quitSignal = 1; }

void App::Quit() { Engine::Get().quitRequested = true; }
bool App::quitRequested() { return Engine::Get().quitRequested || g_quitSignal != 0; }

void App::QuitOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool App::OpenURL(const std::string& url) {
    bool schemeOk = StartsWith(url, "http://") || StartsWith(url, "https://");
    bool clean = true;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) clean = false;
    if (!schemeOk || !clean || url.size() > 4096) {
        Log::Warning("OpenURL: refused an address that is not a plain http or https address");
        return false;
    }
    // A replacement opener sees only addresses that passed the checks above.
    if (S().opener) return S().opener(url);
    return SpawnOpener(url);
}
void App::SetUrlOpener(std::function<bool(const std::string&)> opener) { S().opener = std::move(opener); }

RuntimePlatform App::platform() {
    // The setting is read once and then cached. A SetPlatform call made earlier wins over it, and
    // an unknown value falls back to LinuxPlayer.
    if (!S().platformSet) {
        std::string p = Config::Get("app.platform", "linux");
        if (p == "android") S().platform = RuntimePlatform::Android;
        else if (p == "ios") S().platform = RuntimePlatform::IPhonePlayer;
        else S().platform = RuntimePlatform::LinuxPlayer;
        S().platformSet = true;
    }
    return S().platform;
}
void App::SetPlatform(RuntimePlatform p) {
    S().platform = p;
    S().platformSet = true;
}
std::string App::version() { return S().version; }
std::string App::identifier() { return S().identifier; }
void App::SetVersion(const std::string& v) { S().version = v; }
void App::SetIdentifier(const std::string& id) { S().identifier = id; }
void App::SetTargetFrameRate(int fps) { Time::targetFrameRate = fps; }
int App::targetFrameRate() { return Time::targetFrameRate; }
void App::SetScreenSleep(bool neverSleep) { S().neverSleep = neverSleep; }
bool App::screenNeverSleeps() { return S().neverSleep; }
bool App::isFocused() { return S().focused; }
void App::SetFocused(bool focused) {
    // Repeated reports are dropped. Focus starts as true, so an initial SetFocused(true) notifies
    // nobody.
    if (S().focused == focused) return;
    // Stored before the handlers run, so isFocused() already gives the new value inside them.
    S().focused = focused;
    // Tell every live component, as the engine does for pause and focus.
    std::vector<Component*> comps;
    for (GameObject* g : Engine::Get().objects())
        if (!g->isDormant() && g->activeInHierarchy())
            for (auto& c : g->components()) comps.push_back(c.get());
    // Handlers may destroy objects, so the list is fixed first and each weak reference is checked
    // right before its call.
    std::vector<Weak<Component>> weak(comps.begin(), comps.end());
    for (auto& w : weak)
        if (Component* c = w.get()) c->OnApplicationFocus(focused);
    // The pause pass starts after the whole focus pass; losing focus sends
    // OnApplicationPause(true).
    for (auto& w : weak)
        if (Component* c = w.get()) c->OnApplicationPause(!focused);
}

}  // namespace platform
