/*
 * Sends the donation commands over HTTPS and hands each outcome back on the main thread. A Cmd_
 * method starts a routine that builds the request, adds the headers and leaves the blocking send
 * to a detached thread. The thread's dispatcher task writes the outcome into the shared WebRequest
 * and sets `done`, which wakes the routine. ParseResult then turns the outcome into a callback,
 * with the figures taken from response headers.
 */
#include "online/web_connect_manager.h"

#include <strings.h>

#include <ctime>
#include <thread>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/log.h"
#include "playerdata/util.h"

namespace Mewlark {
namespace {

using platform::Json;
using platform::Log;

// Raised in Send before the thread starts and lowered in the dispatcher task, so a response still
// queued for the main thread counts as in flight.
std::atomic<int> inFlight{0};

// One client for all commands; it is thread-safe and keeps connections alive.
std::shared_ptr<platform::HttpClient> Client() {
    static auto client = std::make_shared<platform::HttpClient>();
    return client;
}

std::string UtcText(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // Fills our own tm, where gmtime would share a static one between callers. t = 0 gives
    // "19700101000000".
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

}  // namespace

const char* WebRequestResultName(WebRequestResult r) {
    switch (r) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "?";
}

WebConnectManager* WebConnectManager::GetInstance() {
    if (WebConnectManager* m = instance.get()) return m;
    platform::GameObject* go = platform::GameObject::Create("WebConnectManager");
    platform::DontDestroyOnLoad(go);
    return go->AddComponent<WebConnectManager>();
}

void WebConnectManager::Awake() {
    WebConnectManager* cur = instance.get();
    // The first to awake stays registered; a later one destroys its whole game object and leaves
    // `instance` alone.
    if (cur && cur != this) {
        platform::Destroy(gameObject());
        return;
    }
    instance = platform::Weak<WebConnectManager>(this);
}

void WebConnectManager::OnDestroy() {
    // The check keeps a duplicate's end from clearing the registration of the one that stays.
    if (instance.get() == this) instance = platform::Weak<WebConnectManager>();
}

std::string WebConnectManager::Address() {
    if (!ConnectAddress.empty()) return ConnectAddress;
    return platform::Config::Get("donation.address");
}

std::string WebConnectManager::GetWebURL(WebCmd cmd) const {
    std::string path;
    if (cmd == WebCmd::Donate_Value_Get) path = cmd_Donate_Value_Get;
    if (cmd == WebCmd::Donate_Value_Add) path = cmd_Donate_Value_Add;
    return "https://" + Address() + "/" + path;
}

std::string WebConnectManager::GetAuth() {
    int64_t now = utcNow ? utcNow() : static_cast<int64_t>(std::time(nullptr));
    // When Encrypt yields no value, X-Auth is set to an empty string and the request still goes
    // ahead.
    return Util::Encrypt(UtcText(now)).value_or("");
}

void WebConnectManager::MakeBaseHeader(Json& json) {
    // A null or an array is replaced by an empty object, because indexing by name needs one.
    // Entries the caller put in an object are kept, apart from the two names set here.
    if (!json.is_object()) json = Json::object();
    json["X-Auth"] = GetAuth();
    json["Content-Type"] = "application/json";
}

void WebConnectManager::SetHeaderAndHandler(WebRequest& request, const Json& json) const {
    // Strings are taken bare because dump() would put quotes round them; a number 5 goes out as
    // "5".
    for (auto& [k, v] : json.items()) request.http.headers.push_back({k, v.is_string() ? v.get<std::string>() : v.dump()});
    // The certificate check: chain and host name always (libcurl's), and the
    // pinned public key when one is configured.
    request.http.pinnedPublicKey = platform::Config::Get("donation.pin");
    request.http.caFile = platform::Config::Get("donation.ca_file");
    request.http.timeoutMs = platform::Config::GetInt("donation.timeout.ms", 15000);
}

// The arguments are taken by value: the coroutine's frame keeps its own copies, where references
// could dangle once it suspends.
platform::Routine WebConnectManager::SendHead(WebCmd cmd, Json json, Callback callback) {
    auto request = std::make_shared<WebRequest>();
    request->http.method = "HEAD";
    request->http.url = GetWebURL(cmd);
    co_await Send(request, std::move(json), std::move(callback));
}

platform::Routine WebConnectManager::SendPost(WebCmd cmd, Json json, Callback callback) {
    auto request = std::make_shared<WebRequest>();
    request->http.method = "POST";
    request->http.url = GetWebURL(cmd);
    co_await Send(request, std::move(json), std::move(callback));
}

platform::Routine WebConnectManager::Send(std::shared_ptr<WebRequest> request, Json json, Callback callback) {
    MakeBaseHeader(json);
    // Has to be complete before the thread starts, since the thread reads request->http without a
    // lock.
    SetHeaderAndHandler(*request, json);
    ++inFlight;
    // Captures the request and the client but not `this`, so the transfer doesn't depend on the
    // component still being there.
    std::thread([request, client = Client()] {
        platform::HttpResponse res = client->Send(request->http);
        WebRequestResult result = WebRequestResult::Success;
        std::string error;
        if (!res.ok) {
            result = WebRequestResult::ConnectionError;
            error = res.error;
        } else if (res.status < 200 || res.status >= 300) {
            result = WebRequestResult::ProtocolError;
            error = "HTTP/1.1 " + std::to_string(res.status);
        }
        // The outcome is written on the same thread that polls `done` and parses the result, so
        // these fields need no lock.
        platform::MainThreadDispatcher::Post([request, res = std::move(res), result, error]() mutable {
            request->response = std::move(res);
            request->result = result;
            request->error = error;
            request->done = true;
            --inFlight;
        });
    }).detach();
    // The predicate holds a plain pointer: the frame keeps `request` alive, and
    // an awaiter that owns a shared_ptr is destroyed twice by g++ 12.
    WebRequest* pending = request.get();
    co_await platform::WaitUntil([pending] { return pending->done; });
    ParseResult(*request, callback);
}

void WebConnectManager::ParseResult(const WebRequest& request, const Callback& callback) const {
    if (request.result == WebRequestResult::Success) {
        Json headers = Json::object();
        for (auto& [k, v] : request.response.headers) headers[k] = v;
        // A 2xx status is not enough: X-State must also be exactly "success". Otherwise the
        // callback gets DataProcessingError and no headers.
        if (GetValue(headers, "X-State", "") == "success") {
            if (callback) callback(WebRequestResult::Success, headers);
        } else {
            Log::Error("WebReq Error / State Failed");
            if (callback) callback(WebRequestResult::DataProcessingError, Json::object());
        }
        return;
    }
    Log::Error(std::string("WebReq Error / Res : [ ") + WebRequestResultName(request.result) + " ] / msg : [ " +
               request.error + " ]");
    if (callback) callback(request.result, Json::object());
}

std::string WebConnectManager::GetValue(const Json& json, const std::string& key, const std::string& defaultValue) {
    // The search is a plain walk because a JSON lookup by key would be case-sensitive. A matching
    // name whose value is not a string is passed over.
    if (!json.is_object()) return defaultValue;
    // Header names are case-insensitive on the wire.
    for (auto& [k, v] : json.items())
        if (strcasecmp(k.c_str(), key.c_str()) == 0 && v.is_string()) return v.get<std::string>();
    return defaultValue;
}

void WebConnectManager::Cmd_Donate_Value_Get(std::function<void(bool, std::string, std::string, std::string)> callback) {
    // On failure `h` is an empty object, so the three figures all read "0"; the bool is what tells
    // a failure from a real zero.
    StartRoutine(SendHead(WebCmd::Donate_Value_Get, Json::object(), [callback](WebRequestResult r, const Json& h) {
        if (callback)
            callback(r == WebRequestResult::Success, GetValue(h, "X-FoodAmount", "0"), GetValue(h, "X-FoodAchieve", "0"),
                     GetValue(h, "X-FoodAchievePercent", "0"));
    }));
}

void WebConnectManager::Cmd_Donate_Value_Add(std::function<void(bool, std::string)> callback) {
    // The request carries no amount of its own; the path names the action and X-FoodAmount brings
    // back the figure.
    StartRoutine(SendHead(WebCmd::Donate_Value_Add, Json::object(), [callback](WebRequestResult r, const Json& h) {
        if (callback) callback(r == WebRequestResult::Success, GetValue(h, "X-FoodAmount", "0"));
    }));
}

int WebConnectManager::InFlight() { return inFlight.load(); }

}  // namespace Mewlark
