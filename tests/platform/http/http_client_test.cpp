// The libcurl client against local servers: methods, headers, limits,
// failures, and the TLS checks (chain, host name, pinned public key).
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <thread>

#include "platform/crypto/crypto.h"
#include "platform/http/http_client.h"
#include "tests/support/temp_folder.h"

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// Runs an httplib server on a free loopback port for the length of a test.
template <typename S>
class Running {
public:
    explicit Running(S& s) : s_(s) {
        // Binding happens here and not on the thread, so the port is known by the time the
        // constructor returns and Url can be called at once.
        port_ = s_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { s_.listen_after_bind(); });
    }
    ~Running() {
        // The thread sits in listen_after_bind until the server is stopped, so joining first would
        // wait forever. Without the join, destroying a running std::thread would end the process.
        s_.stop();
        thread_.join();
    }
    std::string Url(const std::string& scheme, const std::string& path) const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Not owned. The server has to be declared before its Running, so that it is destroyed after
    // the thread has ended.
    S& s_;
    int port_ = 0;
    std::thread thread_;
};

TEST(HttpClient, HeadGetAndPostCarryHeadersAndBodies) {
    httplib::Server s;
    // Written by the handler on the server thread and read once the response is back. Declared
    // ahead of the runner, they outlive that thread.
    std::string seenAuth, seenBody, seenType;
    // httplib answers HEAD from the GET handler too, so one route serves both requests below.
    s.Get("/api/getFoodAmount", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-FoodAmount", "1234");
        res.set_content("gauge", "text/plain");
    });
    s.Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        seenAuth = req.get_header_value("X-Auth");
        seenType = req.get_header_value("Content-Type");
        seenBody = req.body;
        // A status other than 200 shows that the client passes on what the server sent.
        res.status = 201;
        res.set_content(req.body, "application/json");
    });
    Running<httplib::Server> run(s);
    HttpClient c;

    HttpResponse head = c.Head(run.Url("http", "/api/getFoodAmount"), {{"X-Auth", "abc"}});
    ASSERT_TRUE(head.ok) << head.error;
    EXPECT_EQ(head.status, 200);
    // Looked up in lower case although the server set it in mixed case: header names compare
    // without regard to case.
    EXPECT_EQ(head.Header("x-foodamount"), "1234");
    EXPECT_TRUE(head.body.empty());

    HttpResponse get = c.Get(run.Url("http", "/api/getFoodAmount"));
    EXPECT_EQ(get.body, "gauge");

    HttpResponse post = c.PostJson(run.Url("http", "/echo"), R"({"고양이":1})", {{"X-Auth", "token-1"}});
    ASSERT_TRUE(post.ok);
    EXPECT_EQ(post.status, 201);
    EXPECT_EQ(post.body, R"({"고양이":1})");
    EXPECT_EQ(seenAuth, "token-1");
    EXPECT_EQ(seenType, "application/json");
    EXPECT_EQ(seenBody, R"({"고양이":1})");

    HttpResponse missing = c.Get(run.Url("http", "/nothing"));
    // ok says that an exchange took place, not that the server was content. Callers have to look
    // at status as well.
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

TEST(HttpClient, FailuresAreReportedNotHidden) {
    httplib::Server s;
    // Counts requests that reach the handler, which proves that a refused one was stopped on the
    // client's side.
    int hits = 0;
    s.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content(std::string(100000, 'x'), "text/plain");
    });
    Running<httplib::Server> run(s);
    HttpClient c;

    // Relies on nothing listening on port 9 of the local machine.
    HttpResponse refused = c.Get("http://127.0.0.1:9/");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());

    // libcurl itself can handle schemes beyond http and https, so the client has to refuse them.
    EXPECT_FALSE(c.Get("file:///etc/passwd").ok);
    EXPECT_FALSE(c.Get("gopher://127.0.0.1/").ok);

    // The line break would end X-Auth and start a second header. The address is valid, so the
    // failure is due to the header value.
    HttpResponse injected = c.Get(run.Url("http", "/big"), {{"X-Auth", "a\r\nX-Admin: 1"}});
    EXPECT_FALSE(injected.ok);
    EXPECT_EQ(hits, 0);  // nothing was sent

    HttpRequest r;
    r.url = run.Url("http", "/big");
    // The body is 100000 bytes, a hundred times the limit. The part already received must not be
    // handed out, so the body is expected to be empty.
    r.maxResponseBytes = 1000;
    HttpResponse big = c.Send(r);
    EXPECT_FALSE(big.ok);
    EXPECT_TRUE(big.body.empty());
    EXPECT_NE(big.error.find("too large"), std::string::npos);
}

// A self-signed certificate for the given names, written as PEM files.
struct TestCert {
    std::string certFile, keyFile, pin;  // pin: "sha256//<base64 of the key's SHA-256>"
};

// Makes a new key and a certificate signed with it, writes both to dir, which must exist, and
// works out the pin. Being self-signed, the certificate file can also be given to the client as
// its CA file.
TestCert MakeCert(const std::string& dir, const std::string& name, const std::string& subjectAltNames) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago, so that small clock differences don't make it not yet valid, until
    // an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Issuer equal to subject makes it self-signed. The name is copied here, so the CN entry has
    // to be added before.
    X509_set_issuer_name(x, n);
    X509V3_CTX ctx;
    // Sets the configuration database to none; X509V3_set_ctx below doesn't touch that field,
    // which would otherwise stay uninitialised.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The alternative names are what the host check compares against; CA:TRUE marks the
    // certificate as an authority that can vouch for itself.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltNames.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, ext, -1);
        // X509_add_ext stores a copy, so the original is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // The signature covers the fields set above; a change after this line would invalidate it.
    X509_sign(x, key, EVP_sha256());
    TestCert out{dir + "/" + name + ".crt", dir + "/" + name + ".key", ""};
    FILE* f = fopen(out.certFile.c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
    f = fopen(out.keyFile.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    // A null pointer makes i2d_PUBKEY allocate the buffer, which is why it is released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    int len = i2d_PUBKEY(key, &der);
    // The hash is taken over the DER form of the public key, not over the certificate, so a
    // certificate renewed with the same key keeps its pin.
    out.pin = "sha256//" + platform::crypto::Base64Encode(platform::crypto::Sha256(
                               std::string(reinterpret_cast<char*>(der), static_cast<size_t>(len))));
    OPENSSL_free(der);
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

TEST(HttpClient, TlsChecksChainHostAndPinnedKey) {
    testsupport::TempFolder folder("mewlark-tls");
    const std::string& dir = folder.path();
    TestCert good = MakeCert(dir, "loopback", "IP:127.0.0.1,DNS:localhost");
    // Does double duty: served, it names the wrong host; its pin is a well-formed one that belongs
    // to another key.
    TestCert other = MakeCert(dir, "elsewhere", "DNS:elsewhere.invalid");

    auto check = [&](const TestCert& served, const std::string& ca, const std::string& pin) {
        httplib::SSLServer s(served.certFile.c_str(), served.keyFile.c_str());
        s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
        // Declared after the server, so it stops and joins before the server is destroyed. The
        // route is already registered when listening starts.
        Running<httplib::SSLServer> run(s);
        HttpRequest r;
        r.url = run.Url("https", "/");
        r.caFile = ca;
        r.pinnedPublicKey = pin;
        // A new client per call, so no connection accepted under one set of checks carries over to
        // the next.
        return HttpClient().Send(r);
    };
    HttpResponse trusted = check(good, good.certFile, "");
    // The baseline: it shows that server and certificate work, so the refusals below come from the
    // one thing each of them changes.
    ASSERT_TRUE(trusted.ok) << trusted.error;
    EXPECT_EQ(trusted.body, "secure");
    EXPECT_TRUE(check(good, good.certFile, good.pin).ok);

    EXPECT_FALSE(check(good, "", "").ok);                         // not in the system store
    EXPECT_FALSE(check(other, other.certFile, "").ok);            // trusted, but for another host
    EXPECT_FALSE(check(good, good.certFile, other.pin).ok);       // valid chain, wrong pinned key
}

}  // namespace
