#pragma once
// The desktop web view: a WebKitGTK window in a helper process
// (mewlark-webview), so that the game keeps running its frames while a page
// is open. The game talks to the helper in JSON lines: commands on its
// standard input, events on its standard output; a reader thread hands the
// events to the main thread through the dispatcher.
//
// Show starts the helper with the page last loaded; Hide ends it. A
// certificate can be trusted for one host (the game's own service on
// loopback, whose certificate is made on first start); every other host
// needs a certificate the system trusts.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/webview/web_view.h"

namespace platform {

class ProcessWebView : public WebView {
public:
    ProcessWebView();
    ~ProcessWebView() override;

    void Load(const std::string& url) override;
    void Show() override;
    void Hide() override;
    bool IsShowing() const override;
    void EvaluateScript(const std::string& script) override;

    // Writes a PNG of the visible page; onDone(ok) runs on the main thread.
    void Snapshot(const std::string& pngPath, std::function<void(bool)> onDone);
    // Runs on the main thread each time a page finished loading.
    void SetLoadedHandler(std::function<void(const std::string& url)> handler);

    // Trusts this PEM certificate for this host (no other host).
    static void TrustCertificate(const std::string& host, const std::string& certFile);
    // The helper program: the setting webview.helper, else MEWLARK_WEBVIEW_HELPER,
    // else mewlark-webview beside this program, else the one of the build.
    static std::string HelperPath();
    // Window size in pixels (default 540x960, the phone's portrait shape).
    static void SetWindowSize(int width, int height);

private:
    struct Channel;
    void Send(const std::string& jsonLine);
    void Stop();
    std::shared_ptr<Channel> channel_;
    std::string url_;
};

}  // namespace platform
