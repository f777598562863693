// The desktop web view's side of the helper protocol, with stand-in helpers
// (shell scripts) so that no display is needed: events reach the handlers
// only through the main-thread dispatcher, a helper that ends on its own is
// a closing, Hide ends the helper without a closing event, a helper that
// cannot start is a page error, and handlers may remove themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/webview/fake_web_view.h"
#include "platform/webview/process_web_view.h"

namespace platform {
namespace {

class ProcessWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "mewlark-webview-XXXXXX").string();
        dir = mkdtemp(t.data());
        MainThreadDispatcher::Drain();
    }
    void TearDown() override {
        Config::Set("webview.helper", "");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A stand-in helper: the shell script body, given the commands on stdin.
    void Helper(const std::string& body) {
        std::string path = dir + "/helper.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        Config::Set("webview.helper", path);
    }
    template <typename P>
    bool DrainUntil(P pred) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < until) {
            MainThreadDispatcher::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    std::string dir;
};

TEST_F(ProcessWebViewTest, EventsArriveOnTheMainThreadAndTheHelperGetsTheLoad) {
    // Echo the commands back to a file, post two messages, then wait for the input to end.
    Helper("echo '{\"type\":\"message\",\"text\":\"success\"}'\n"
           "echo 'not json'\n"
           "echo '{\"type\":\"error\",\"code\":404,\"message\":\"HTTP 404\"}'\n"
           "cat > \"$(dirname \"$0\")/commands.txt\"");
    ProcessWebView v;
    std::vector<std::string> messages;
    std::vector<int> errors;
    int closed = 0;
    v.AddMessageHandler([&](const std::string& m) { messages.push_back(m); });
    v.AddPageErrorHandler([&](int code, const std::string&) { errors.push_back(code); });
    v.AddClosedHandler([&] { ++closed; });
    v.SetHeaderField("X-NewsKind", "1");
    v.Load("https://127.0.0.1:9/news");
    v.Show();
    EXPECT_TRUE(v.IsShowing());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(messages.empty());  // nothing is delivered outside a drain
    ASSERT_TRUE(DrainUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(messages, (std::vector<std::string>{"success"}));
    EXPECT_EQ(errors, (std::vector<int>{404}));

    v.Hide();
    EXPECT_FALSE(v.IsShowing());
    // The helper saw the load with its header field; hiding is not a closing.
    ASSERT_TRUE(DrainUntil([&] {
        std::ifstream in(dir + "/commands.txt");
        std::string s((std::istreambuf_iterator<char>(in)), {});
        return s.find("\"X-NewsKind\":\"1\"") != std::string::npos && s.find("https://127.0.0.1:9/news") != std::string::npos;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MainThreadDispatcher::Drain();
    EXPECT_EQ(closed, 0);
}

TEST_F(ProcessWebViewTest, AHelperThatEndsIsAClosingAndOneThatCannotStartIsAnError) {
    Helper("exit 0");
    ProcessWebView v;
    int closed = 0;
    std::vector<int> errors;
    v.AddClosedHandler([&] { ++closed; });
    v.AddPageErrorHandler([&](int code, const std::string&) { errors.push_back(code); });
    v.Load("https://127.0.0.1:9/");
    v.Show();
    ASSERT_TRUE(DrainUntil([&] { return closed == 1; }));
    EXPECT_FALSE(v.IsShowing());

    Config::Set("webview.helper", dir + "/no-such-helper");
    v.Show();
    ASSERT_TRUE(DrainUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0], -1);
    EXPECT_FALSE(v.IsShowing());

    // Events of a view that is gone are dropped.
    Helper("echo '{\"type\":\"message\",\"text\":\"late\"}'; cat >/dev/null");
    bool heard = false;
    {
        ProcessWebView gone;
        gone.AddMessageHandler([&](const std::string&) { heard = true; });
        gone.Show();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    MainThreadDispatcher::Drain();
    EXPECT_FALSE(heard);
}

TEST(WebViewHandlers, AHandlerMayRemoveItselfAndOthersWhileMessagesAreDelivered) {
    FakeWebView v;
    std::vector<std::string> seen;
    int second = 0;
    int first = v.AddMessageHandler([&](const std::string& m) {
        seen.push_back("first " + m);
        v.RemoveMessageHandler(first);
        v.RemoveMessageHandler(second);
    });
    second = v.AddMessageHandler([&](const std::string& m) { seen.push_back("second " + m); });
    v.AddMessageHandler([&](const std::string& m) { seen.push_back("third " + m); });
    v.PageMessage("a");
    v.PageMessage("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"first a", "third a", "third b"}));
    EXPECT_EQ(v.MessageHandlerCount(), 1u);
}

}  // namespace
}  // namespace platform
