/*
 * Builds a Service over a database made for the running test and drives it in-process through
 * Service::Handle. SetUp opens the database and calls Start, which passes a storage and a config
 * to Service::Create; the request helpers then go through Call, which needs svc_ to be set. The
 * config's clock reads now_, so adding seconds to now_ moves token expiry and rate windows without
 * sleeping. A test that needs other limits edits a Config and calls Start again, which replaces
 * the service.
 */
#pragma once
// The service core on one storage engine per test (SQLite always;
// PostgreSQL when MEWLARK_TEST_PG_URL names a database), with a clock the
// test moves and helpers to call it as players and as the operator.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"
#include "server/service.h"
#include "test_storage.h"
#include "tests/support/skip.h"

namespace server::testing {

using platform::Json;
using server::CallContext;
using server::Reply;
using server::Service;
using server::ServiceConfig;

inline const char* kAdminKey = "admin-key-for-tests";
inline const char* kIdpKey = "identity-provider-key-for-tests-0123";

// What a guest sign-up returned. A User with only access filled in is enough for As, which reads
// nothing else.
struct User {
    std::string access, refresh, inDate, guestId, guestSecret;
};

class ServiceTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        db_ = std::make_unique<server::testing::TestDatabase>(GetParam());
        if (!db_->available()) MEWLARK_SKIP_OR_FAIL(db_->skipReason());
        Start(Config());
    }

    ServiceConfig Config() {
        ServiceConfig c;
        c.adminKey = kAdminKey;
        c.guestHashIterations = 1;
        // The lambda captures this, so a service built from this config must not outlive the
        // fixture.
        c.clock = [this] { return now_.load(); };
        for (const char* p : {"google", "facebook"}) {
            server::IdentityProviderConfig idp;
            idp.issuer = "idp-test";
            // Gives game-google and game-facebook. Both providers share issuer and key, so only
            // the audience tells their tokens apart.
            idp.audience = std::string("game-") + p;
            idp.hmacKey = kIdpKey;
            c.providers[p] = idp;
        }
        return c;
    }

    void Start(ServiceConfig c) { StartWith(db_->Open(), std::move(c)); }
    void StartWith(std::unique_ptr<server::Storage> storage, ServiceConfig c) {
        // The old service and its storage go before the new service is built. Start has already
        // opened the new storage by now, so both are open for a moment.
        svc_.reset();
        svc_ = Service::Create(std::move(storage), std::move(c));
        ASSERT_TRUE(svc_);
    }

    Reply Call(const std::string& op, const Json& body = Json::object(), const std::string& bearer = "",
               const std::string& admin = "", const std::string& address = "") {
        CallContext ctx;
        ctx.bearer = bearer;
        ctx.adminKey = admin;
        ctx.address = address;
        // Passing {} as the body makes a null Json, which would be sent as the text null; it goes
        // out as an empty object instead.
        return svc_->Handle(op, body.is_null() ? "{}" : body.dump(), ctx);
    }
    Reply As(const User& u, const std::string& op, const Json& body = Json::object()) { return Call(op, body, u.access); }
    Reply Admin(const std::string& op, const Json& body) { return Call(op, body, "", kAdminKey); }

    User NewGuest() {
        Reply r = Call("auth/guest/signup");
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return User{r.body.value("accessToken", ""), r.body.value("refreshToken", ""), r.body.value("inDate", ""),
                    r.body.value("guestId", ""), r.body.value("guestSecret", "")};
    }

    // The returned inDate is the row's key in later table/update and table/calculate calls.
    std::string Insert(const User& u, const std::string& table, const Json& param) {
        Reply r = As(u, "table/insert", {{"table", table}, {"param", param}});
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body.value("inDate", "");
    }

    Json MyRows(const User& u, const std::string& table) {
        Reply r = As(u, "table/mine", {{"table", table}});
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body["rows"];
    }

    // The expiry is now_ + life, so a negative life makes a token that is already expired: -120
    // ends it two minutes before now_.
    std::string IdpToken(const std::string& sub, const std::string& aud = "game-google", int64_t life = 600,
                         const std::string& iss = "idp-test", const std::string& key = kIdpKey) {
        return platform::crypto::SignTokenHs256(
            Json{{"iss", iss}, {"aud", aud}, {"sub", sub}, {"iat", now_.load()}, {"exp", now_.load() + life}}, key);
    }

    std::unique_ptr<server::testing::TestDatabase> db_;
    std::unique_ptr<Service> svc_;
    std::atomic<int64_t> now_{1'800'000'000};
};

inline std::string Code(const Reply& r) { return r.body.value("errorCode", ""); }

}  // namespace server::testing
