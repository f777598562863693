#pragma once
// Blocking HTTP client on libcurl. Thread-safe: each call takes an idle
// connection handle from the client's pool (kept-alive connections are
// reused) or makes a new one, so calls from several threads run at once.
//
// TLS: the server's certificate chain and host name are always checked
// (against the system store, or caFile when set). When pinnedPublicKey is
// set ("sha256//<base64>" or a PEM/DER file path), the server's public key
// must also match it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // GET, HEAD, POST, PUT, DELETE
    std::string url;
    HttpHeaders headers;
    std::string body;
    long timeoutMs = 15000;
    long connectTimeoutMs = 5000;
    std::string caFile;
    std::string pinnedPublicKey;
    size_t maxResponseBytes = 16 * 1024 * 1024;
};

struct HttpResponse {
    bool ok = false;   // a response arrived (any status); false: network or TLS failure
    long status = 0;
    HttpHeaders headers;
    std::string body;
    std::string error;  // why ok is false
    // First header with this name (case-insensitive), or "".
    std::string Header(const std::string& name) const;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse Send(const HttpRequest& request);

    HttpResponse Head(const std::string& url, const HttpHeaders& headers = {});
    HttpResponse Get(const std::string& url, const HttpHeaders& headers = {});
    HttpResponse PostJson(const std::string& url, const std::string& json, const HttpHeaders& headers = {});

    // Defaults applied to Head/Get/PostJson.
    void SetTimeoutMs(long ms) { timeoutMs_ = ms; }
    void SetCaFile(const std::string& path) { caFile_ = path; }
    void SetPinnedPublicKey(const std::string& key) { pinnedKey_ = key; }

private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
    long timeoutMs_ = 15000;
    std::string caFile_;
    std::string pinnedKey_;
    HttpRequest Base(const std::string& method, const std::string& url, const HttpHeaders& headers) const;
};

}  // namespace platform
