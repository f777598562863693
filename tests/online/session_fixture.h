#pragma once
// The server session on the embedded backend in a temporary data folder, with
// scriptable sign-in providers and a FaultBackend between the session and the
// service.
#include <gtest/gtest.h>

#include <memory>

#include "online/backend_server_behaviour.h"
#include "embedded/embedded_backend.h"
#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/core/engine.h"
#include "platform/core/test_harness.h"
#include "platform/signin/fake_signin.h"
#include "platform/signin/local_identity_provider.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "tests/playerdata/fault_backend.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

class SessionTest : public ::testing::Test {
protected:
    using Session = Quillon::BackendServerBehaviour;

    void SetUp() override {
        platform::MainThreadDispatcher::Drain();
        platform::Config::Clear();
        platform::Config::Load(MEWLARK_SOURCE_DIR "/data");
        platform::Config::Set("server.guest.hash.iterations", "1");
        platform::Config::Set("signin.local.key", "session-test-local-identity-key-0123456789");  // none is shipped
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::SetDataDir(dir_.path());
        Session::backendFactory = [this] {
            auto b = std::make_unique<FaultBackend>(std::make_unique<platform::EmbeddedBackend>());
            fault_ = b.get();
            for (auto& [op, on] : failAtStart_) b->Fail(op, on);
            return b;
        };
        Session::signInFactory = [this] {
            platform::signin::SignInProviders p;
            auto g = std::make_unique<platform::signin::FakeGooglePlayGames>();
            auto f = std::make_unique<platform::signin::FakeFacebook>();
            auto a = std::make_unique<platform::signin::FakeAppleSignIn>();
            google_ = g.get();
            facebook_ = f.get();
            apple_ = a.get();
            p.google = std::move(g);
            p.facebook = std::move(f);
            p.apple = std::move(a);
            return p;
        };
    }
    void TearDown() override {
        EndSession();
        Session::backendFactory = nullptr;
        Session::signInFactory = nullptr;
        platform::MainThreadDispatcher::Drain();
    }

    // Creates the session object and runs its start-up and token login.
    Session* StartSession() {
        auto* go = platform::GameObject::Create("BackendServer");
        Session* s = go->AddComponent<Session>();
        h_.Frame();  // Start
        Settle();
        return s;
    }
    // A session logged in as a new guest.
    Session* GuestSession() {
        Session* s = StartSession();
        s->JoinGuest();
        Settle();
        return s;
    }
    // Lets the queued calls finish and their completions run (one frame).
    void Settle() {
        if (fault_) fault_->WaitForQueue();
        h_.Frame();
        if (fault_) fault_->WaitForQueue();
        h_.Frame();
    }
    // Ends the session as the game's end does, no more: the engine is torn
    // down, so the session's OnDestroy sends what is queued (within its bound).
    void EndSession() {
        platform::Engine::Get().Reset();
        fault_ = nullptr;
    }
    // A second client of the same service, as another device.
    std::unique_ptr<platform::EmbeddedBackend> OtherDevice(const std::string& name) {
        auto b = std::make_unique<platform::EmbeddedBackend>(dir_.path() + "/backend.db",
                                                             dir_.path() + "/store_" + name + ".json");
        EXPECT_TRUE(b->Initialize().IsSuccess());
        return b;
    }
    // Operator commands on the same database, as the service's console would.
    platform::Json Admin(const std::string& op, const platform::Json& body) {
        server::SqliteOptions o;
        o.path = dir_.path() + "/backend.db";
        server::ServiceConfig c;
        c.adminKey = "test-admin";
        auto service = server::Service::Create(server::OpenSqliteStorage(o), c);
        server::CallContext ctx;
        ctx.adminKey = "test-admin";
        server::Reply r = service->Handle(op, body.dump(), ctx);
        EXPECT_EQ(r.status, 200) << op << " " << r.body.dump();
        return r.body;
    }
    std::string ProviderToken(const std::string& provider, const std::string& subjectFolder) {
        auto options = platform::signin::LocalIdentityOptions::FromSettings();
        options.statePath = dir_.path() + "/" + subjectFolder + ".json";
        platform::signin::LocalIdentityProvider idp(options);
        return idp.IssueToken(provider);
    }

    platform::TestHarness h_;
    TempFolder dir_;
    FaultBackend* fault_ = nullptr;
    std::map<std::string, bool> failAtStart_;
    platform::signin::FakeGooglePlayGames* google_ = nullptr;
    platform::signin::FakeFacebook* facebook_ = nullptr;
    platform::signin::FakeAppleSignIn* apple_ = nullptr;
};

}  // namespace testsupport
