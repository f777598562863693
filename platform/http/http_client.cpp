/*
 * Sends blocking HTTP requests through libcurl with a pool of reusable handles. Head, Get and
 * PostJson build a request from the client's defaults and pass it to Send, which borrows a handle,
 * sets all its options anew, runs the transfer and gives the handle back. During the transfer curl
 * calls OnBody and OnHeader, which fill the response through a Sink on Send's stack. Redirects are
 * not followed, since curl leaves that off unless asked, so a 302 reaches the caller as it is.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/base/strings.h"

namespace platform {
namespace {
// Shared by all clients, because curl's global setup belongs to the process and not to one client.
std::once_flag g_init;

bool IEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct Sink {
    HttpResponse* res;
    size_t max;
    bool tooLarge = false;
};

// The limit is tested before appending: with a limit of 10 and 8 bytes held, 2 more fit but 3
// abort. The flag lets Send tell this abort from other write errors.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    if (s->res->body.size() + len > s->max) {
        s->tooLarge = true;
        return 0;  // aborts the transfer
    }
    s->res->body.append(data, len);
    return len;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    std::string line(data, len);
    if (StartsWith(line, "HTTP/")) {
        s->res->headers.clear();  // a new response (after a redirect or 100 Continue)
        return len;
    }
    size_t colon = line.find(':');
    // Splits at the first colon only, so a value such as a URL keeps its own colons. The blank
    // line that ends the headers has no colon and is skipped.
    if (colon != std::string::npos)
        s->res->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    return len;
}
}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (IEquals(k, name)) return v;
    return "";
}

// A taken handle belongs to one caller until Give, as curl handles must not be used by two threads
// at once. The destructor frees only idle handles, so the client must outlive its running calls.
struct HttpClient::Pool {
    std::mutex mu;
    std::vector<CURL*> idle;
    ~Pool() {
        for (CURL* c : idle) curl_easy_cleanup(c);
    }
    CURL* Take() {
        {
            std::lock_guard<std::mutex> lock(mu);
            if (!idle.empty()) {
                CURL* c = idle.back();
                idle.pop_back();
                return c;
            }
        }
        // Made outside the lock, so a slow creation does not hold up other threads.
        return curl_easy_init();
    }
    void Give(CURL* c) {
        std::lock_guard<std::mutex> lock(mu);
        // At most 16 idle handles are kept; a further one is closed together with its connections.
        if (idle.size() < 16)
            idle.push_back(c);
        else
            curl_easy_cleanup(c);
    }
};

HttpClient::HttpClient() : pool_(std::make_unique<Pool>()) {
    std::call_once(g_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Defined here because unique_ptr can delete a Pool only where the type is complete.
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Send(const HttpRequest& req) {
    HttpResponse res;
    if (!StartsWith(req.url, "http://") && !StartsWith(req.url, "https://")) {
        res.error = "only http and https addresses are allowed";
        return res;
    }
    CURL* c = pool_->Take();
    if (!c) {
        res.error = "cannot create a connection handle";
        return res;
    }
    // Clears the options of the previous request, including pointers to that call's locals, but
    // keeps the live connections.
    curl_easy_reset(c);
    Sink sink{&res, req.maxResponseBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which does not work with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, req.timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, req.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    if (!req.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, req.caFile.c_str());
    if (!req.pinnedPublicKey.empty()) curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, req.pinnedPublicKey.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);

    if (req.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (req.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl does not copy this data, so req.body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    } else if (req.method != "GET") {
        // Replaces only the method word. For a PUT with a body, the post fields below make curl
        // send the data, and this word makes the request line say PUT.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        if (!req.body.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        }
    }
    curl_slist* headers = nullptr;
    bool hasExpect = false;
    for (auto& [k, v] : req.headers) {
        // Header values must stay on one line.
        if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
            res.error = "header " + k + " holds a line break";
            curl_slist_free_all(headers);
            pool_->Give(c);
            return res;
        }
        if (IEquals(k, "Expect")) hasExpect = true;
        headers = curl_slist_append(headers, (k + ": " + v).c_str());
    }
    // An empty "Expect:" removes curl's own header, so larger posts do not wait for a 100 Continue
    // answer.
    if (!hasExpect) headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (rc == CURLE_OK) {
        // Any HTTP status counts as success here: a 404 gives ok with status 404, so callers check
        // both.
        res.ok = true;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &res.status);
    } else {
        // A partial body is dropped, so it cannot be mistaken for a whole one.
        res.body.clear();
        res.error = sink.tooLarge ? "response is too large" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    pool_->Give(c);
    return res;
}

// The connect timeout and the size limit are not set here and keep the HttpRequest defaults.
HttpRequest HttpClient::Base(const std::string& method, const std::string& url, const HttpHeaders& headers) const {
    HttpRequest r;
    r.method = method;
    r.url = url;
    r.headers = headers;
    r.timeoutMs = timeoutMs_;
    r.caFile = caFile_;
    r.pinnedPublicKey = pinnedKey_;
    return r;
}

HttpResponse HttpClient::Head(const std::string& url, const HttpHeaders& headers) {
    return Send(Base("HEAD", url, headers));
}

HttpResponse HttpClient::Get(const std::string& url, const HttpHeaders& headers) {
    return Send(Base("GET", url, headers));
}

HttpResponse HttpClient::PostJson(const std::string& url, const std::string& json, const HttpHeaders& headers) {
    HttpRequest r = Base("POST", url, headers);
    // Added to the caller's headers without looking for an existing one, so callers should not
    // pass a Content-Type themselves.
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = json;
    return Send(r);
}

}  // namespace platform
