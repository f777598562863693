// The game's in-process donation service: the cipher key and certificate
// made once and kept, the client pointed at it with the key pinned, and
// donations that the next start still counts.
#include <fstream>

#include <chrono>
#include <thread>

#include "community/notice_manager.h"
#include "donation/tls_certificate.h"
#include "rescue_fixture.h"
#include "scenes/community/embedded_donation.h"

namespace Mewlark::testing {
namespace {

class EmbeddedDonationTest : public RescueTest {
protected:
    void SetUp() override {
        RescueTest::SetUp();
        server->Stop();  // this test starts the game's own
        WebConnectManager::ConnectAddress.clear();
        platform::Config::Set("cipher.key", "");
        platform::Config::Set("donation.ca_file", "");
    }
    void TearDown() override {
        Scenes::StopDonationService();
        RescueTest::TearDown();
    }
    std::string Gauge() {
        std::string amount = "?";
        WebConnectManager::GetInstance()->Cmd_Donate_Value_Get(
            [&](bool ok, std::string a, std::string, std::string) { amount = ok ? a : "failed"; });
        WaitForReplies();
        return amount;
    }
};

TEST_F(EmbeddedDonationTest, KeyAndCertificateAreMadeOnceAndKept) {
    ASSERT_TRUE(Scenes::StartDonationService());
    std::string key = platform::Config::Get("cipher.key");
    EXPECT_EQ(key.size(), 16u);
    std::ifstream in(dir_.path() + "/keys/cipher.key");
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, key);
    struct stat st {};
    ASSERT_EQ(stat((dir_.path() + "/keys/cipher.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    ASSERT_EQ(stat((dir_.path() + "/donation.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    std::string pin = platform::Config::Get("donation.pin");
    EXPECT_EQ(pin, donation::PublicKeyPin(dir_.path() + "/donation.crt"));
    EXPECT_EQ(WebConnectManager::ConnectAddress.rfind("127.0.0.1:", 0), 0u);

    EXPECT_EQ(Gauge(), "0");
    bool added = false;
    WebConnectManager::GetInstance()->Cmd_Donate_Value_Add([&](bool ok, std::string) { added = ok; });
    WaitForReplies();
    EXPECT_TRUE(added);

    // The next start of the game: same key, same certificate, same total.
    Scenes::StopDonationService();
    platform::Config::Set("cipher.key", "");
    ASSERT_TRUE(Scenes::StartDonationService());
    EXPECT_EQ(platform::Config::Get("cipher.key"), key);
    EXPECT_EQ(platform::Config::Get("donation.pin"), pin);
    EXPECT_EQ(Gauge(), "1000");  // the default food per donation
    // With no terms and privacy addresses configured, the service's own pages.
    EXPECT_EQ(platform::Config::Get("pages.terms"), "https://" + WebConnectManager::ConnectAddress + "/terms");
    EXPECT_EQ(platform::Config::Get("pages.privacy"), "https://" + WebConnectManager::ConnectAddress + "/privacy");

    // A configured key wins over the kept one.
    Scenes::StopDonationService();
    platform::Config::Set("cipher.key", "configuredKey-16");
    ASSERT_TRUE(Scenes::StartDonationService());
    EXPECT_EQ(Scenes::EnsureCipherKey(), "configuredKey-16");
    EXPECT_EQ(Gauge(), "1000");
}

TEST_F(EmbeddedDonationTest, RemoteModeStartsNothing) {
    platform::Config::Set("donation.mode", "remote");
    platform::Config::Set("donation.address", "donation.example.org");
    EXPECT_TRUE(Scenes::StartDonationService());
    EXPECT_EQ(WebConnectManager::Address(), "donation.example.org");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/donation.crt"));
}

}  // namespace
}  // namespace Mewlark::testing

namespace Mewlark::testing {
namespace {

// The shipped notices' pictures come from the in-process service, over its
// own certificate.
TEST_F(EmbeddedDonationTest, NoticePicturesAreServedByTheInProcessService) {
    platform::Config::Set("backend.image.host", "");
    ASSERT_TRUE(Scenes::StartDonationService());
    EXPECT_EQ(platform::Config::Get("backend.image.host").rfind("https://127.0.0.1:", 0), 0u);
    NoticeManager::LoadedImage.clear();
    NoticeManager::LoadSpriteList({"/pictures/notice_new_cats.png", "/pictures/no_such_picture.png"});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((NoticeManager::IsLoading("/pictures/notice_new_cats.png") ||
            NoticeManager::IsLoading("/pictures/no_such_picture.png")) &&
           std::chrono::steady_clock::now() < end) {
        h_.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(NoticeManager::LoadedImage.count("/pictures/notice_new_cats.png"), 1u);
    EXPECT_EQ(NoticeManager::LoadedImage["/pictures/notice_new_cats.png"]->pixelWidth(), 600);
    EXPECT_EQ(NoticeManager::LoadedImage.count("/pictures/no_such_picture.png"), 0u);
}

}  // namespace
}  // namespace Mewlark::testing
