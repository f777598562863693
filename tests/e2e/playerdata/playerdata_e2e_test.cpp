// Whole-program tests of the player data: a headless game process killed
// with SIGKILL after its updates were sent keeps them when it starts again;
// and the session, the table layer and the player data over a real
// mewlark-server on a loopback port.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "embedded/backend_factory.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/test_harness.h"
#include "playerdata/player_data.h"
#include "server_process.h"
#include "tests/support/temp_folder.h"

using platform::Json;
using Quillon::BackendServerBehaviour;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string output;
};

Child Spawn(const std::string& dir, const std::string& mode) {
    Child c;
    int fds[2];
    if (pipe(fds) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(HELPER_BIN, HELPER_BIN, dir.c_str(), mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads the child's output until `marker` shows (true) or it ends or 60 s pass.
bool ReadUntil(Child& c, const std::string& marker) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (c.output.find(marker) != std::string::npos) return true;
        pollfd p{c.out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) break;
        c.output.append(buf, static_cast<size_t>(n));
    }
    return c.output.find(marker) != std::string::npos;
}

int Finish(Child& c, int signal) {
    if (signal) kill(c.pid, signal);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.out);
    return status;
}

TEST(PlayerDataProcess, AKilledGameKeepsEveryValueWhoseUpdateWasSent) {
    testsupport::TempFolder dir;
    Child writer = Spawn(dir.path(), "set");
    ASSERT_TRUE(ReadUntil(writer, "\n")) << writer.output;
    ASSERT_EQ(writer.output.rfind("SENT ", 0), 0u) << writer.output;
    std::string inDate = writer.output.substr(5, writer.output.find('\n') - 5);
    int status = Finish(writer, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Child reader = Spawn(dir.path(), "check");
    ASSERT_TRUE(ReadUntil(reader, "\n")) << reader.output;
    EXPECT_EQ(WEXITSTATUS(Finish(reader, 0)), 0) << reader.output;
    Json values = Json::parse(reader.output.substr(0, reader.output.find('\n')), nullptr, false);
    ASSERT_TRUE(values.is_object()) << reader.output;
    EXPECT_EQ(values["inDate"], inDate);  // the same account, by the kept token
    EXPECT_EQ(values["FishCount"], 4321);
    EXPECT_EQ(values["GoldFishCount"], 77);
    EXPECT_EQ(values["MaxMoveRecord"], 88.25);
    EXPECT_EQ(values["CharHaveList"], Json({0, 3}));
    EXPECT_EQ(values["MissionCompleted"], Json({101, 102}));
    EXPECT_EQ(values["PlayerUpgrade_3"], 6);
}

// A guest with values logs out and a new guest joins (in a process of its
// own): the new guest starts from the defaults and its record can be posted.
TEST(PlayerDataProcess, LogoutThenANewGuestStartsFromTheDefaults) {
    testsupport::TempFolder dir;
    Child writer = Spawn(dir.path(), "set");
    ASSERT_TRUE(ReadUntil(writer, "\n")) << writer.output;
    ASSERT_EQ(writer.output.rfind("SENT ", 0), 0u) << writer.output;
    std::string oldAccount = writer.output.substr(5, writer.output.find('\n') - 5);
    Finish(writer, SIGKILL);

    Child next = Spawn(dir.path(), "logout");
    ASSERT_TRUE(ReadUntil(next, "\n")) << next.output;
    EXPECT_EQ(WEXITSTATUS(Finish(next, 0)), 0) << next.output;
    Json values = Json::parse(next.output.substr(0, next.output.find('\n')), nullptr, false);
    ASSERT_TRUE(values.is_object()) << next.output;
    EXPECT_NE(values["inDate"], oldAccount);
    EXPECT_EQ(values["FishCount"], 2000);
    EXPECT_EQ(values["GoldFishCount"], 10);
    EXPECT_EQ(values["MaxMoveRecord"], 0);
    EXPECT_EQ(values["CharHaveList"], Json({0}));
    EXPECT_EQ(values["rankPosted"], true);
}

class PlayerDataOverServer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);  // no user settings from this machine
        // No key is shipped: the test and the server it starts share one.
        setenv("MEWLARK_SIGNIN_LOCAL_KEY", "playerdata-e2e-local-identity-key-0123456789", 1);
        setenv("MEWLARK_SERVER_ADMIN_KEY", "playerdata-e2e-admin-key-0123456789", 1);
        platform::Config::Clear();
        platform::Config::Load(MEWLARK_SOURCE_DIR "/data");
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::SetDataDir(dir_.path());
        server_ = std::make_unique<e2e::ServerProcess>(std::vector<std::string>{
            "--db", "sqlite:" + dir_.path() + "/server.db", "--port", "0", "--data-dir", dir_.path(), "--set",
            "server.guest.hash.iterations=1", "--set", "server.admin.key=playerdata-e2e-admin-key-0123456789abcdef",
            "--set", "signin.local.key=playerdata-e2e-identity-key-0123456789abcdef"});
        ASSERT_TRUE(server_->ok()) << "mewlark-server did not start:\n" << server_->output();
        platform::Config::Set("backend.mode", "http");
        platform::Config::Set("backend.url", server_->url());
    }
    void TearDown() override {
        EndSession();
        server_.reset();
    }
    BackendServerBehaviour* StartSession() {
        auto* go = platform::GameObject::Create("BackendServer");
        BackendServerBehaviour::backendFactory = platform::CreateBackend;
        auto* s = go->AddComponent<BackendServerBehaviour>();
        h_.Frame();  // Start: the token login is queued
        if (s->backend()) s->backend()->WaitForQueue();
        h_.Frames(2);  // its completion
        return s;
    }
    void Settle(BackendServerBehaviour* s) {
        h_.Frame();
        s->backend()->WaitForQueue();
        h_.Frame();
    }
    // The end of the game process, as the game does it: the engine is torn down.
    void EndSession() { platform::Engine::Get().Reset(); }

    platform::TestHarness h_;
    testsupport::TempFolder dir_;
    std::unique_ptr<e2e::ServerProcess> server_;
    static inline bool answered_ = false;
    platform::EventSubscription requested_{BackendServerBehaviour::onRequestFederation, [] { answered_ = true; }};
};

TEST_F(PlayerDataOverServer, AGuestsValuesLiveOnTheServerAcrossRuns) {
    answered_ = false;
    BackendServerBehaviour* s = StartSession();
    ASSERT_TRUE(answered_);  // a new device: no kept token
    ASSERT_EQ(s->backend()->GetUserInDate(), "");
    s->JoinGuest();
    ASSERT_TRUE(BackendServerBehaviour::IsInit());
    std::string inDate = s->backend()->GetUserInDate();
    EXPECT_EQ(s->backend()->GetNickname(), "#Guest0#");
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2000);
    Mewlark::PlayerData::SetFishCount(3100);
    Mewlark::PlayerData::DecoHaveList.SetTo(4, true);
    for (int i = 0; i < 12; ++i) BackendServerBehaviour::UpdateMyDataEnqueue("Extra" + std::to_string(i), i);
    Settle(s);
    Settle(s);
    EXPECT_EQ(Quillon::BackendUserTables::PendingUpdates("userdata"), 0u);

    EndSession();
    platform::Engine::Get().Reset();
    answered_ = false;
    s = StartSession();
    ASSERT_TRUE(BackendServerBehaviour::IsInit());
    EXPECT_FALSE(answered_);
    EXPECT_EQ(s->backend()->GetUserInDate(), inDate);
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 3100);
    EXPECT_TRUE(Mewlark::PlayerData::DecoHaveList.IsHave(4));
    EXPECT_EQ(BackendServerBehaviour::GetData<int>("userdata", "Extra11", -1), 11);
    Json row = s->backend()->GetMyRows("userdata").FlattenRows().at(0);
    EXPECT_EQ(row["CharacterIDs"], Json({0}));  // the row began from the "UserDefault" chart
}

}  // namespace

namespace {

// The game program, headless, against the server at `url` (the flags are
// the last settings layer, so they pick the HTTP backend).
platform::Json RunGameAgainst(const std::string& dir, const std::string& url, const std::string& args) {
    std::string report = dir + "/report.json";
    std::filesystem::remove(report);
    std::string cmd = std::string(MEWLARK_GAME) + " --headless --data-dir " + dir + "/game --report " + report +
                      " --set backend.mode=http --set backend.url=" + url +
                      " --set game.signin.wait.seconds=3 --set backend.timeout.ms=2000 " + args + " >> " + dir +
                      "/game_out.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    bool ok = false;
    platform::Json r = platform::Json::parse(platform::ReadTextFile(report, &ok), nullptr, false);
    EXPECT_TRUE(ok && r.is_object()) << platform::ReadTextFile(dir + "/game_out.txt");
    return r.is_object() ? r["playerData"] : platform::Json();
}

}  // namespace

// An online start stores a run; a start with the server down plays on; the
// next online start signs the same guest in again and reads its values.
TEST_F(PlayerDataOverServer, AnOfflineStartThenAnOnlineStartKeepsTheAccountAndItsValues) {
    std::string url = server_->url();
    platform::Json first = RunGameAgainst(dir_.path(), url, "--seed 1 --seconds 60");
    ASSERT_GT(first.value("FishCount", 0), 2000);
    server_.reset();  // the server goes away

    RunGameAgainst(dir_.path(), url, "--seed 1 --frames 30");
    bool ok = false;
    platform::Json kept = platform::Json::parse(
        platform::ReadTextFile(dir_.path() + "/game/backend_store_http.json", &ok), nullptr, false);
    ASSERT_TRUE(ok && kept.is_object());
    EXPECT_FALSE(kept.value("guestId", std::string()).empty());  // the guest's credentials are kept

    server_ = std::make_unique<e2e::ServerProcess>(std::vector<std::string>{
        "--db", "sqlite:" + dir_.path() + "/server.db", "--port", "0", "--data-dir", dir_.path(), "--set",
        "server.guest.hash.iterations=1"});
    ASSERT_TRUE(server_->ok()) << server_->output();
    platform::Json again = RunGameAgainst(dir_.path(), server_->url(), "--seed 1 --frames 1");
    EXPECT_EQ(again.value("FishCount", -1), first.value("FishCount", -2));
    EXPECT_FLOAT_EQ(again.value("MaxMoveRecord", -1.f), first.value("MaxMoveRecord", -2.f));
}
