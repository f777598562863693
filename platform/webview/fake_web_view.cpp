/*
 * Makes WebView's factory build fakes, with a non-owning pointer to the newest one.
 */
#include "platform/webview/fake_web_view.h"

namespace platform {

FakeWebView* FakeWebView::last = nullptr;

void FakeWebView::Install() {
    last = nullptr;
    WebView::SetFactory([] {
        auto v = std::make_unique<FakeWebView>();
        last = v.get();
        return v;
    });
}

}  // namespace platform
