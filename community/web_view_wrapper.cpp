/*
 * Drives one web view through successive showings. Each Show method calls BeginShowing, which
 * swaps the previous showing's handlers for new ones, then sets the header fields it needs, loads
 * an address and shows the view. A "close" message, the closed event, and disabling or destroying
 * the component all lead to Close, which removes the handlers before it hides the view.
 */
#include "community/web_view_wrapper.h"

#include "online/web_connect_manager.h"
#include "platform/base/config.h"
#include "platform/base/log.h"

namespace Mewlark {

using platform::Log;

platform::WebView* WebViewWrapper::webView() {
    if (!webView_) webView_ = platform::WebView::Create();
    return webView_.get();
}

void WebViewWrapper::EndShowing() {
    if (!webView_) return;
    webView_->RemoveMessageHandler(closeHandler_);
    webView_->RemoveMessageHandler(msgHandler_);
    webView_->RemovePageErrorHandler(errorHandler_);
    webView_->RemoveClosedHandler(closedHandler_);
    // Back to 0, so that a repeated call, as when Close follows Close, does not hand over ids of
    // handlers already removed.
    closeHandler_ = msgHandler_ = errorHandler_ = closedHandler_ = 0;
}

void WebViewWrapper::BeginShowing(MessageCallback msgCallback, ErrorCallback errorCallback) {
    platform::WebView* v = webView();
    EndShowing();
    // The view is reused: without this, fields of an earlier showing, such as X-Auth, would go out
    // with the next page. It has to come before the Show methods set their own.
    v->ClearHeaderFields();
    platform::Weak<WebViewWrapper> self(this);
    // The caller hears every message, "close" included, before the close
    // handling ends the showing.
    if (msgCallback) msgHandler_ = v->AddMessageHandler(std::move(msgCallback));
    closeHandler_ = v->AddMessageHandler([self, v](const std::string& m) {
        if (WebViewWrapper* w = self.get()) w->OnMessageReceived(v, m);
    });
    if (errorCallback) errorHandler_ = v->AddPageErrorHandler(std::move(errorCallback));
    // The reader closed the window: the same as the page's "close".
    closedHandler_ = v->AddClosedHandler([self] {
        if (WebViewWrapper* w = self.get()) w->Close();
    });
}

void WebViewWrapper::ShowCardNews(int cardNewsType, int targetCardNewsId, MessageCallback msgCallback,
                                  ErrorCallback errorCallback) {
    BeginShowing(std::move(msgCallback), std::move(errorCallback));
    platform::WebView* v = webView();
    v->SetHeaderField("X-NewsKind", std::to_string(cardNewsType));
    v->SetHeaderField("X-NewsNum", std::to_string(targetCardNewsId));
    v->Load("https://" + WebConnectManager::Address() + "/news");
    v->Show();
    onShowCardNews.Invoke();
}

void WebViewWrapper::ShowJoinEvent(int diff, MessageCallback msgCallback, ErrorCallback errorCallback) {
    BeginShowing(std::move(msgCallback), std::move(errorCallback));
    platform::WebView* v = webView();
    v->SetHeaderField("X-Auth", WebConnectManager::GetAuth());
    v->SetHeaderField("X-Diff", std::to_string(diff));
    v->Load("https://" + WebConnectManager::Address());
    v->Show();
}

void WebViewWrapper::ShowTerms() {
    std::string url = platform::Config::Get(kTermsSetting);
    // Tested before BeginShowing, so a missing setting leaves a showing in progress untouched.
    if (url.empty()) {
        Log::Warning(std::string("WebViewWrapper: no terms page address (setting ") + kTermsSetting + ")");
        return;
    }
    BeginShowing({}, {});
    webView()->Load(url);
    webView()->Show();
}

void WebViewWrapper::ShowPersonal() {
    std::string url = platform::Config::Get(kPrivacySetting);
    if (url.empty()) {
        Log::Warning(std::string("WebViewWrapper: no privacy page address (setting ") + kPrivacySetting + ")");
        return;
    }
    BeginShowing({}, {});
    webView()->Load(url);
    webView()->Show();
}

void WebViewWrapper::OnMessageReceived(platform::WebView* view, const std::string& message) {
    Log::Info("OnMessageReceived " + message);
    // A substring test: any text that contains the word ends the showing, not just the bare word.
    if (message.find("close") == std::string::npos) return;
    if (view) view->RemoveMessageHandler(closeHandler_);
    Close();
}

void WebViewWrapper::Close() {
    EndShowing();
    if (webView_) webView_->Hide();
}

void WebViewWrapper::OnDisable() { Close(); }

void WebViewWrapper::OnDestroy() {
    // The handlers come off and the view is hidden while it still exists; only then is it freed.
    Close();
    webView_.reset();
}

}  // namespace Mewlark
