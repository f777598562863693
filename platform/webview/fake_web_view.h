#pragma once
// A web view for tests: remembers what was loaded with which header fields
// and whether it is showing; the test plays the page (messages, errors, the
// reader closing the window).
#include <string>
#include <vector>

#include "platform/webview/web_view.h"

namespace platform {

class FakeWebView : public WebView {
public:
    struct LoadRecord {
        std::string url;
        std::map<std::string, std::string> headers;
    };
    ~FakeWebView() override {
        if (last == this) last = nullptr;
    }
    std::vector<LoadRecord> loads;
    std::vector<std::string> scripts;
    bool showing = false;
    int showCount = 0;

    void Load(const std::string& url) override { loads.push_back({url, headerFields()}); }
    void Show() override {
        showing = true;
        ++showCount;
    }
    void Hide() override { showing = false; }
    bool IsShowing() const override { return showing; }
    void EvaluateScript(const std::string& script) override { scripts.push_back(script); }

    // The page posts a message / fails to load / the reader closes the window.
    void PageMessage(const std::string& message) { DeliverMessage(message); }
    void PageError(int code, const std::string& message) { DeliverPageError(code, message); }
    void ReaderCloses() {
        showing = false;
        DeliverClosed();
    }

    // Installs a factory that makes fakes and remembers the last one made.
    static FakeWebView* last;
    static void Install();
};

}  // namespace platform
