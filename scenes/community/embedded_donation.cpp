#include "scenes/community/embedded_donation.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "donation/donation_server.h"
#include "donation/donation_settings.h"
#include "donation/tls_certificate.h"
#include "community/web_view_wrapper.h"
#include "online/web_connect_manager.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/deployment_key.h"
#include "platform/webview/process_web_view.h"

namespace Mewlark::Scenes {
namespace {

using platform::Config;
using platform::Log;

std::unique_ptr<donation::DonationServer>& Server() {
    static std::unique_ptr<donation::DonationServer> s;
    return s;
}

}  // namespace

std::string EnsureCipherKey() {
    // The configured key, else the one made on first start and kept in the
    // data folder; the game's text cipher reads the same setting.
    return platform::crypto::DeploymentKey(donation::kCipherKeySetting, 16);
}

bool StartDonationService() {
    if (Config::Get("donation.mode", "embedded") == "remote") {
        if (Config::Get("donation.address").empty())
            Log::Error("donation: donation.mode is remote but donation.address is not set");
        return true;
    }
    if (Server()) return true;
    EnsureCipherKey();
    std::string error;
    auto settings = donation::ServiceSettingsFromConfig(error);
    donation::CertificateFiles cert;
    std::unique_ptr<donation::FoodStore> store;
    if (settings && donation::EnsureLoopbackCertificate(platform::DataDir(), cert, error))
        store = donation::OpenFoodStore("sqlite:" + platform::DataDir() + "/donation.db", error);
    if (!store) {
        Log::Error("donation: the in-process service cannot start: " + error);
        return false;
    }
    auto service = std::make_shared<donation::DonationService>(*settings, std::move(store));
    // One player: a few threads are plenty.
    auto server = std::make_unique<donation::DonationServer>(service, cert.certFile, cert.keyFile, 3);
    int port = server->Start("127.0.0.1", 0);
    if (port <= 0) {
        Log::Error("donation: the in-process service cannot listen on 127.0.0.1");
        return false;
    }
    WebConnectManager::ConnectAddress = "127.0.0.1:" + std::to_string(port);
    // Only this certificate, only for loopback, and its key pinned.
    Config::Set("donation.ca_file", cert.certFile);
    Config::Set("donation.pin", cert.pin);
    platform::ProcessWebView::TrustCertificate("127.0.0.1", cert.certFile);
    // The terms and privacy pages: the service's own unless configured.
    const std::string base = "https://" + WebConnectManager::ConnectAddress;
    static bool pagesAreOurs = false;
    if (pagesAreOurs || (Config::Get(WebViewWrapper::kTermsSetting).empty() &&
                         Config::Get(WebViewWrapper::kPrivacySetting).empty())) {
        Config::Set(WebViewWrapper::kTermsSetting, base + "/terms");
        Config::Set(WebViewWrapper::kPrivacySetting, base + "/privacy");
        pagesAreOurs = true;
    }
    // Notice pictures come from the same service unless an image host is set.
    static bool imagesAreOurs = false;
    if (imagesAreOurs || Config::Get("backend.image.host").empty()) {
        Config::Set("backend.image.host", base);
        Config::Set("backend.image.ca_file", cert.certFile);
        imagesAreOurs = true;
    }
    // The terms popup's pages are addressed from the same host.
    if (Config::Get("web.pages.host").empty() || pagesAreOurs) Config::Set("web.pages.host", base);
    Log::Info("donation: in-process service on " + WebConnectManager::ConnectAddress);
    Server() = std::move(server);
    return true;
}

void StopDonationService() {
    if (Server()) Server()->Stop();
    Server().reset();
}

}  // namespace Mewlark::Scenes
