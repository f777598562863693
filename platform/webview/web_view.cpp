/*
 * Keeps a web view's handler lists and calls them when a subclass reports a message, a page error
 * or a close. Handlers are known by ids drawn from one counter that the three lists share, and a
 * dispatch walks a copy so that a handler may change the lists meanwhile. Create uses the
 * installed factory, or makes a ProcessWebView when none is set.
 */
#include "platform/webview/web_view.h"

#include <algorithm>

#include "platform/webview/process_web_view.h"

namespace platform {
namespace {

// A function-local static is built on first use, so a factory can be set even during static
// initialisation.
WebView::Factory& FactorySlot() {
    static WebView::Factory f;
    return f;
}

// Calls each handler present when the dispatch began, skipping those removed
// by an earlier one.
template <typename H, typename... A>
void Dispatch(std::vector<std::pair<int, H>>& list, A&&... args) {
    std::vector<std::pair<int, H>> copy = list;
    for (auto& [id, fn] : copy) {
        // Looks in the live list, not the copy: if handler 1 removes handler 2, then 2 is still in
        // the copy but is not called.
        bool still = std::any_of(list.begin(), list.end(), [id = id](auto& p) { return p.first == id; });
        if (still && fn) fn(args...);
    }
}

template <typename H>
void Remove(std::vector<std::pair<int, H>>& list, int id) {
    list.erase(std::remove_if(list.begin(), list.end(), [id](auto& p) { return p.first == id; }), list.end());
}

}  // namespace

WebView::WebView() : handlers_(std::make_shared<Handlers>()) {}
WebView::~WebView() = default;

void WebView::SetHeaderField(const std::string& key, const std::string& value) { headers_[key] = value; }

int WebView::AddMessageHandler(MessageHandler handler) {
    int id = handlers_->nextId++;
    handlers_->messages.emplace_back(id, std::move(handler));
    return id;
}
void WebView::RemoveMessageHandler(int id) { Remove(handlers_->messages, id); }
int WebView::AddPageErrorHandler(ErrorHandler handler) {
    int id = handlers_->nextId++;
    handlers_->errors.emplace_back(id, std::move(handler));
    return id;
}
void WebView::RemovePageErrorHandler(int id) { Remove(handlers_->errors, id); }
int WebView::AddClosedHandler(ClosedHandler handler) {
    int id = handlers_->nextId++;
    handlers_->closed.emplace_back(id, std::move(handler));
    return id;
}
void WebView::RemoveClosedHandler(int id) { Remove(handlers_->closed, id); }

void WebView::DeliverMessage(const std::string& message) {
    // A handler may destroy this view; the extra reference keeps the lists alive until the
    // dispatch returns.
    auto keep = handlers_;
    Dispatch(keep->messages, message);
}
void WebView::DeliverPageError(int code, const std::string& message) {
    auto keep = handlers_;
    Dispatch(keep->errors, code, message);
}
void WebView::DeliverClosed() {
    auto keep = handlers_;
    Dispatch(keep->closed);
}

void WebView::SetFactory(Factory factory) { FactorySlot() = std::move(factory); }

std::unique_ptr<WebView> WebView::Create() {
    if (FactorySlot()) return FactorySlot()();
    return std::make_unique<ProcessWebView>();
}

}  // namespace platform
