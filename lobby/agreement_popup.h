#pragma once
// AgreementPopup: one of our legal pages, the terms of service ("/terms") or
// the privacy policy ("/personal"), on the page host of the setting
// "web.pages.host". Closing it records "Agreement" = 1 in the local
// preferences.
//
// The page is shown through an AgreementPageView. The scene set-up connects
// `makeWebView` to the embedded web view; while nothing is connected the
// popup shows the page's own text, shipped as data/web/terms/<page>.txt, in
// its scrolling text area, and its browser button hands the address to the
// system browser (platform::App::OpenURL).
#include <functional>
#include <memory>
#include <string>

#include "lobby/popup_base.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

namespace Mewlark {

// What shows a page inside the popup (the embedded web view).
class AgreementPageView {
public:
    virtual ~AgreementPageView() = default;
    virtual void LoadURL(const std::string& url) = 0;
    // Shows the view: fade or not, an edge transition or none, over seconds.
    virtual void Show(bool fade, bool edgeTransition, float seconds) = 0;
    virtual void Hide() = 0;
};

class AgreementPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(AgreementPopup)

    AgreementPopup() = default;
    AgreementPopup(const AgreementPopup& o)
        : PopupBase(o),
          pageTitle(o.pageTitle),
          pageText(o.pageText),
          pageScroll(o.pageScroll),
          openBrowserButton(o.openBrowserButton) {}

    static constexpr const char* kTermsPath = "/terms";
    static constexpr const char* kPrivacyPath = "/personal";
    static constexpr const char* kAgreementKey = "Agreement";
    static constexpr float kShowSeconds = 0.4f;

    // The web view maker, set by the scene set-up (null: the built-in text).
    static inline std::function<std::shared_ptr<AgreementPageView>()> makeWebView;

    std::shared_ptr<AgreementPageView> webView;
    platform::ui::Text* pageTitle = nullptr;
    platform::ui::Text* pageText = nullptr;
    platform::ui::ScrollRect* pageScroll = nullptr;
    platform::GameObject* openBrowserButton = nullptr;  // shown for web addresses only
    std::string url;

    // The address of a page: the host setting followed by the path.
    static std::string PageURL(const std::string& path);
    // The page's shipped text (resource "web/terms/terms" or "web/terms/personal"),
    // empty for an address that is neither page.
    static std::string PageText(const std::string& url);
    static std::string PageTitle(const std::string& url);

    void SetURL(const std::string& address);
    // Bound to the browser button: the address in the system browser.
    void OnClickOpenBrowser();
    void Close() override;

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
