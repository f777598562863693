/*
 * Carries backend calls over HTTP: HttpTransport posts each operation as JSON and turns the
 * response into a TransportReply for ServiceBackend. Open must succeed before Call, since it
 * settles the base url and configures the client that Call uses.
 */
#include "platform/backend/http_backend.h"

#include "platform/base/config.h"
#include "platform/base/strings.h"
#include "platform/http/http_client.h"

namespace platform {
namespace {

class HttpTransport : public BackendTransport {
public:
    explicit HttpTransport(std::string url) : url_(std::move(url)) {}

    bool Open(std::string& error) override {
        if (url_.empty()) url_ = Config::Get("backend.url");
        while (!url_.empty() && url_.back() == '/') url_.pop_back();
        if (!StartsWith(url_, "http://") && !StartsWith(url_, "https://")) {
            error = "backend.url must be an http or https address";
            return false;
        }
        client_.SetTimeoutMs(static_cast<long>(Config::GetInt("backend.timeout.ms", 15000)));
        client_.SetCaFile(Config::Get("backend.cafile"));
        client_.SetPinnedPublicKey(Config::Get("backend.pinnedkey"));
        return true;
    }

    TransportReply Call(const std::string& op, const std::string& body, const std::string& bearer) override {
        TransportReply r;
        HttpHeaders headers;
        if (!bearer.empty()) headers.emplace_back("Authorization", "Bearer " + bearer);
        // Open has removed trailing slashes from url_, so exactly one slash stands before v1.
        HttpResponse res = client_.PostJson(url_ + "/v1/" + op, body, headers);
        // With no usable response the reply goes back without delivered set, and
        // ServiceBackend::Send reports it as 408.
        if (!res.ok) {
            r.error = res.error;
            return r;
        }
        r.delivered = true;
        r.status = static_cast<int>(res.status);
        if (!res.body.empty()) {
            // Parsing runs with exceptions off, so broken text yields a value that is no object.
            // An HTML page sent with status 502 thus becomes a 502 result with the code
            // BadResponse.
            Json j = Json::parse(res.body, nullptr, false);
            if (j.is_object())
                r.body = std::move(j);
            else
                r.body = Json{{"errorCode", "BadResponse"}, {"message", "the service answered with no JSON object"}};
        }
        return r;
    }

private:
    std::string url_;
    HttpClient client_;
};

}  // namespace

HttpBackend::HttpBackend(std::string url, std::string storePath)
    : ServiceBackend(std::make_unique<HttpTransport>(std::move(url)),
                     storePath.empty() ? DataDir() + "/backend_store_http.json" : std::move(storePath)) {}

}  // namespace platform
