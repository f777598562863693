/*
 * Turns a legal page's address into a title and body text, and shows it through a connected web
 * view or else the popup's own text area. SetURL drives this and stores the address that
 * OnClickOpenBrowser reads later. Title and text are chosen by the end of the path alone, so the
 * host plays no part in them.
 */
#include "lobby/agreement_popup.h"

#include "platform/base/config.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/prefs.h"
#include "platform/core/resources.h"

namespace Mewlark {

namespace {
// Which page an address names, by its path ("" when neither).
std::string PageName(const std::string& url) {
    std::string path = url;
    size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (platform::EndsWith(path, AgreementPopup::kTermsPath)) return "terms";
    if (platform::EndsWith(path, AgreementPopup::kPrivacyPath)) return "personal";
    return {};
}
}  // namespace

// Trailing slashes of the host are dropped because the path brings its own. With no host set the
// result is just "/terms", which still finds its text but gets no browser button.
std::string AgreementPopup::PageURL(const std::string& path) {
    std::string host = platform::Config::Get("web.pages.host", "");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + path;
}

std::string AgreementPopup::PageText(const std::string& address) {
    std::string page = PageName(address);
    if (page.empty()) return {};
    return platform::Resources::LoadText("web/terms/" + page).value_or("");
}

std::string AgreementPopup::PageTitle(const std::string& address) {
    std::string page = PageName(address);
    if (page == "terms") return "이용약관";
    if (page == "personal") return "개인정보 처리방침";
    return {};
}

namespace {
bool IsWebAddress(const std::string& url) {
    return platform::StartsWith(url, "http://") || platform::StartsWith(url, "https://");
}
}  // namespace

void AgreementPopup::SetURL(const std::string& address) {
    url = address;
    if (openBrowserButton) openBrowserButton->SetActive(IsWebAddress(address));
    if (pageTitle) pageTitle->SetText(PageTitle(address));
    // Made on first need and then reused; if the maker returns null, this call falls through to
    // the text and the next one tries again.
    if (!webView && makeWebView) webView = makeWebView();
    if (webView) {
        webView->LoadURL(address);
        webView->Show(false, false, kShowSeconds);
        return;
    }
    if (pageText) pageText->SetText(PageText(address));
    if (pageScroll) pageScroll->SetVerticalNormalizedPosition(1);
}

void AgreementPopup::OnClickOpenBrowser() {
    if (IsWebAddress(url)) platform::App::OpenURL(url);
}

void AgreementPopup::Close() {
    platform::Prefs::SetInt(kAgreementKey, 1);
    if (webView) webView->Hide();
    PopupBase::Close();
}

void AgreementPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(pageTitle);
    m.Remap(pageText);
    m.Remap(pageScroll);
    m.Remap(openBrowserButton);
}

}  // namespace Mewlark
