#pragma once
// Application services: quit, opening an address, platform kind, version,
// package identifier, frame rate, screen sleep and the log-message listener.
#include <functional>
#include <string>

#include "platform/base/log.h"

namespace platform {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, Editor };

class App {
public:
    static void Quit();
    // A quit was asked for: Quit(), or SIGINT/SIGTERM once QuitOnSignals ran.
    static bool quitRequested();
    // SIGINT and SIGTERM ask the program to quit (it ends its frame loop and
    // shuts down as on any other quit) instead of killing it on the spot.
    static void QuitOnSignals();

    // Opens an http or https address with the system opener (xdg-open), passed
    // as one argument with no shell. Other schemes, and text with control
    // characters, are refused (false, and a warning in the log). A "market://"
    // store address is refused here too: desktop has no store.
    static bool OpenURL(const std::string& url);
    // The program that opens addresses; tests replace it to see the call.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    // Platform kind: a setting ("app.platform": linux, android, ios) so phone
    // behaviour can be exercised on desktop.
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobile() { return platform() == RuntimePlatform::Android || platform() == RuntimePlatform::IPhonePlayer; }

    static std::string version();            // "1.0.0"
    static std::string identifier();         // package identifier
    static void SetVersion(const std::string& v);
    static void SetIdentifier(const std::string& id);

    static void SetTargetFrameRate(int fps);
    static int targetFrameRate();
    static void SetScreenSleep(bool neverSleep);
    static bool screenNeverSleeps();
    static bool isFocused();
    static void SetFocused(bool focused);  // set by the window/input layer

    static int AddLogListener(Log::Listener l) { return Log::AddListener(std::move(l)); }
    static void RemoveLogListener(int h) { Log::RemoveListener(h); }
};

}  // namespace platform
