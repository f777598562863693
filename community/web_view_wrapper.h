#pragma once
// WebViewWrapper: shows the donation service's pages (card news, the
// event-join page) and the terms and privacy pages in the web view, and
// closes the view when a page says "close" or the reader closes it.
//
// Each showing has its own handlers: the caller's message and error
// callbacks are dropped when the view closes, so a page that was closed can
// not reach the caller any more.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/webview/web_view.h"

namespace Mewlark {

class WebViewWrapper : public platform::Component {
public:
    using MessageCallback = std::function<void(const std::string& message)>;
    using ErrorCallback = std::function<void(int errorCode, const std::string& errorMessage)>;

    WebViewWrapper() = default;
    // A copy (a popup made from its template) gets a web view of its own.
    WebViewWrapper(const WebViewWrapper& o) : Component(o) {}

    static inline platform::Event<> onShowCardNews;

    // Settings of the terms and privacy page addresses.
    static constexpr const char* kTermsSetting = "pages.terms";
    static constexpr const char* kPrivacySetting = "pages.privacy";

    void ShowCardNews(int cardNewsType, int targetCardNewsId, MessageCallback msgCallback = {},
                      ErrorCallback errorCallback = {});
    void ShowJoinEvent(int diff, MessageCallback msgCallback = {}, ErrorCallback errorCallback = {});
    void ShowTerms();
    void ShowPersonal();

    void OnMessageReceived(platform::WebView* view, const std::string& message);
    void Close();

    platform::WebView* webView();  // made on first use
    bool IsShowing() const { return webView_ && webView_->IsShowing(); }

    // A page belongs to the screen that opened it: hidden with it.
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BeginShowing(MessageCallback msgCallback, ErrorCallback errorCallback);
    void EndShowing();
    std::unique_ptr<platform::WebView> webView_;
    int closeHandler_ = 0, msgHandler_ = 0, errorHandler_ = 0, closedHandler_ = 0;
};

}  // namespace Mewlark
