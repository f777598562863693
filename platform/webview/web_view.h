#pragma once
// An embedded web view: a page at an address, loaded with request header
// fields of the caller's choice, that can post text messages to the game.
//
// Handlers run on the main thread (a desktop view's events arrive through
// the main-thread dispatcher). A handler may remove itself or others while
// it runs. Pages post messages with
//   window.webkit.messageHandlers.mewlark.postMessage("text")
//
// Implementations: ProcessWebView (a WebKitGTK window in a helper process,
// so the game keeps its frames while the page is open) and FakeWebView
// (tests drive it by hand).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class WebView {
public:
    using MessageHandler = std::function<void(const std::string& message)>;
    using ErrorHandler = std::function<void(int errorCode, const std::string& errorMessage)>;
    using ClosedHandler = std::function<void()>;

    WebView();
    virtual ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Header fields sent with the next Load (and every later one) until changed.
    void SetHeaderField(const std::string& key, const std::string& value);
    void ClearHeaderFields() { headers_.clear(); }
    const std::map<std::string, std::string>& headerFields() const { return headers_; }
    virtual void Load(const std::string& url) = 0;
    // Show opens the view with the page last loaded; Hide closes it.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShowing() const = 0;
    // Runs a script in the page (used by tools and tests to act as the reader).
    virtual void EvaluateScript(const std::string& script) = 0;

    int AddMessageHandler(MessageHandler handler);
    void RemoveMessageHandler(int id);
    int AddPageErrorHandler(ErrorHandler handler);
    void RemovePageErrorHandler(int id);
    // The reader closed the view (its window) without a message.
    int AddClosedHandler(ClosedHandler handler);
    void RemoveClosedHandler(int id);
    size_t MessageHandlerCount() const { return handlers_->messages.size(); }

    // How the game makes its web views (ProcessWebView unless replaced; tests
    // install a factory that makes fakes).
    using Factory = std::function<std::unique_ptr<WebView>()>;
    static void SetFactory(Factory factory);
    static std::unique_ptr<WebView> Create();

protected:
    // Main thread only.
    void DeliverMessage(const std::string& message);
    void DeliverPageError(int code, const std::string& message);
    void DeliverClosed();

    struct Handlers {
        int nextId = 1;
        std::vector<std::pair<int, MessageHandler>> messages;
        std::vector<std::pair<int, ErrorHandler>> errors;
        std::vector<std::pair<int, ClosedHandler>> closed;
    };
    // Shared so that events posted from other threads can tell the view is gone.
    std::shared_ptr<Handlers> handlers_;
    std::map<std::string, std::string> headers_;
};

}  // namespace platform
