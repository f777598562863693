// mewlark-donation as a program: it refuses to start without the cipher key
// (naming the setting) or a certificate, serves the commands over HTTPS on
// the port it prints, keeps the total across a restart, and ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "donation/auth_text.h"
#include "donation/tls_certificate.h"
#include "platform/http/http_client.h"

// Starts the donation binary as a child process and judges it by exit code, printed text and HTTPS
// replies. Program's constructor blocks until the child announces its port or closes its output,
// so a test then either has a port to call or can read why the start failed. Args() builds a
// working command line that the refusal tests spoil in one place. The database lies in the
// fixture's folder and outlasts a Program, which makes the restart test possible.
extern char** environ;

namespace {

constexpr const char* kKey = "k3yForTests-0123";

// Owns the child and the reading end of its output pipe. pid is -1 when there is nothing to reap,
// and port stays 0 if the child never announced one.
struct Program {
    pid_t pid = -1;
    int out = -1;
    std::string output;
    int port = 0;

    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), MEWLARK_DONATION_BIN);
        // argv points into the strings of args, so args must not be changed after this.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int p[2];
        if (pipe(p) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, p[1], 1);
        // Both streams go into one pipe, so error messages land in output too.
        posix_spawn_file_actions_adddup2(&fa, p[1], 2);
        posix_spawn_file_actions_addclose(&fa, p[0]);
        posix_spawn(&pid, MEWLARK_DONATION_BIN, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // Without this the parent itself would hold the pipe open, and the read below would never
        // see its end after the child exits.
        close(p[1]);
        out = p[0];
        // Read until the "listening" line or the end of the output.
        char buf[512];
        for (;;) {
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) break;
            output.append(buf, static_cast<size_t>(n));
            auto at = output.find("listening on https://127.0.0.1:");
            // Waits for the newline as well, because a read may stop in the middle of the port:
            // 40123 could first arrive as 401. The 31 below is the length of the searched text.
            if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
                port = std::stoi(output.substr(at + 31));
                break;
            }
        }
    }
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        // Marks the child as reaped, so the destructor does not signal a pid the system may have
        // given to another process.
        pid = -1;
        return status;
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
};

class DonationProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "mewlark-dprog-XXXXXX").string();
        dir = mkdtemp(t.data());
        std::string err;
        ASSERT_TRUE(donation::WriteSelfSignedCertificate(dir + "/s.crt", dir + "/s.key", "t", "IP:127.0.0.1", 1, err));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The order counts: a test replaces the --db value by its index, 7, and the key by its being
    // last.
    std::vector<std::string> Args(bool withKey = true) {
        std::vector<std::string> a = {"--cert", dir + "/s.crt", "--key", dir + "/s.key", "--port", "0",
                                      "--db", "sqlite:" + dir + "/d.db", "--data-dir", dir,
                                      "--pages", MEWLARK_SOURCE_DIR "/data/web", "--set", "donation.goal=20000"};
        // Always override the shipped settings: the test says whether there is a key.
        a.push_back("--set");
        a.push_back(std::string("cipher.key=") + (withKey ? kKey : ""));
        return a;
    }
    // A command with the X-Auth of a time `ago` seconds before the test began
    // (one text per distinct `ago`, whatever second the command is sent in).
    platform::HttpResponse Head(int port, const std::string& cmd, int64_t ago) {
        platform::HttpClient c;
        c.SetCaFile(dir + "/s.crt");
        return c.Head("https://127.0.0.1:" + std::to_string(port) + "/api/" + cmd,
                      {{"X-Auth", donation::MakeAuth(kKey, start - ago).value()}});
    }
    // Taken once per test, so an ago of 3 names the same second before and after the restart.
    const int64_t start = std::time(nullptr);
    std::string dir;
};

TEST_F(DonationProgramTest, RefusesToStartWithoutItsSettings) {
    Program noKey(Args(false));
    int status = noKey.Wait();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(noKey.output.find("cipher.key"), std::string::npos) << noKey.output;

    std::vector<std::string> shortKey = Args();
    shortKey.back() = "cipher.key=short";
    Program bad(shortKey);
    EXPECT_EQ(WEXITSTATUS(bad.Wait()), 2);
    EXPECT_NE(bad.output.find("16"), std::string::npos) << bad.output;

    Program noCert({"--set", std::string("cipher.key=") + kKey, "--data-dir", dir});
    EXPECT_EQ(WEXITSTATUS(noCert.Wait()), 2);
    EXPECT_NE(noCert.output.find("--cert"), std::string::npos) << noCert.output;

    std::vector<std::string> badDb = Args();
    badDb[7] = "mysql://nowhere";
    Program db(badDb);
    // An unusable storage address ends with 1, while the refused settings above end with 2.
    EXPECT_EQ(WEXITSTATUS(db.Wait()), 1);
    EXPECT_NE(db.output.find("sqlite:PATH or postgresql://"), std::string::npos) << db.output;
}

TEST_F(DonationProgramTest, ServesCommandsAndKeepsTheTotalAcrossARestart) {
    {
        Program p(Args());
        ASSERT_GT(p.port, 0) << p.output;
        platform::HttpResponse add = Head(p.port, "addFoodAmount", 3);
        ASSERT_TRUE(add.ok) << add.error;
        EXPECT_EQ(add.Header("X-State"), "success");
        EXPECT_EQ(add.Header("X-FoodAmount"), "1000");
        // 1000 of the goal of 20000 set in Args().
        EXPECT_EQ(add.Header("X-FoodAchievePercent"), "5");
        EXPECT_EQ(Head(p.port, "addFoodAmount", 3).status, 401);  // the same X-Auth again
        // The first program is stopped and reaped before the second opens the same database file.
        // Exit code 0 shows that it ended by itself on SIGTERM and was not killed by it.
        kill(p.pid, SIGTERM);
        int status = p.Wait();
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    Program again(Args());
    ASSERT_GT(again.port, 0) << again.output;
    EXPECT_EQ(Head(again.port, "getFoodAmount", 0).Header("X-FoodAmount"), "1000");
    // Replays are remembered across the restart too.
    EXPECT_EQ(Head(again.port, "addFoodAmount", 3).Header("X-Reason"), "replayed");
}

}  // namespace
