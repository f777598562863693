#pragma once
// WebConnectManager: the client of the donation web service. Commands are
// HEAD requests to "https://" + ConnectAddress + "/" + the command path,
// carrying "X-Auth" (the UTC time "yyyyMMddHHmmss" through Util::Encrypt)
// and "Content-Type"; the service answers in "X-" response headers.
//
// Requests run on a platform thread; their routine waits on the main thread
// and the callbacks run there. The TLS checks are platform/http's: the
// certificate chain and host name always, and the server's public key when
// the setting donation.pin is given ("sha256//<Base64>").
//
// Settings: donation.address (host[:port], no scheme, no path),
// donation.pin, donation.ca_file (a certificate to trust besides the
// system's, e.g. the in-process service's own).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/json.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/http/http_client.h"

namespace Mewlark {

// The outcome of one web request.
enum class WebRequestResult { InProgress = 0, Success = 1, ConnectionError = 2, ProtocolError = 3, DataProcessingError = 4 };
const char* WebRequestResultName(WebRequestResult r);

// One request in flight: filled on the request thread, read on the main
// thread once `done` is set there (through the dispatcher).
struct WebRequest {
    platform::HttpRequest http;
    platform::HttpResponse response;
    WebRequestResult result = WebRequestResult::InProgress;
    std::string error;
    bool done = false;  // main thread only
};

class WebConnectManager : public platform::Component {
public:
    enum class WebCmd { Donate_Value_Get = 0, Donate_Value_Add = 1 };
    enum class StoreType { Unknown = 0, GooglePlay = 1, AppStore = 2, OneStore = 3 };
    using Callback = std::function<void(WebRequestResult, const platform::Json& headers)>;

    WebConnectManager() = default;
    WebConnectManager(const WebConnectManager&) = default;

    // host[:port] of the service; read from donation.address when empty.
    static inline std::string ConnectAddress;
    static inline platform::Weak<WebConnectManager> instance;
    // The clock of GetAuth (UTC seconds since 1970); tests set their own.
    static inline std::function<int64_t()> utcNow;

    std::string cmd_Donate_Value_Get = "api/getFoodAmount";
    std::string cmd_Donate_Value_Add = "api/addFoodAmount";

    static WebConnectManager* GetInstance();
    static StoreType GetCurrentStore() { return StoreType::GooglePlay; }
    static std::string Address();

    std::string GetWebURL(WebCmd cmd) const;
    static std::string GetAuth();
    static void MakeBaseHeader(platform::Json& json);
    void SetHeaderAndHandler(WebRequest& request, const platform::Json& json) const;

    platform::Routine SendHead(WebCmd cmd, platform::Json json, Callback callback);
    platform::Routine SendPost(WebCmd cmd, platform::Json json, Callback callback);
    platform::Routine Send(std::shared_ptr<WebRequest> request, platform::Json json, Callback callback);
    void ParseResult(const WebRequest& request, const Callback& callback) const;
    static std::string GetValue(const platform::Json& json, const std::string& key, const std::string& defaultValue);

    void Cmd_Donate_Value_Get(std::function<void(bool, std::string, std::string, std::string)> callback);
    void Cmd_Donate_Value_Add(std::function<void(bool, std::string)> callback);

    // Requests started and not yet handed back (tests wait on it).
    static int InFlight();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Mewlark
