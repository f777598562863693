// Closing the editor's window (the window manager's close request) with
// unsaved edits asks first: the editor keeps running with its question up,
// and the answer "save and close" (Return) saves the document and ends it.
// Runs on the X display of $DISPLAY (Xvfb under scripts/test).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/skip.h"
#include "platform/base/strings.h"
#include "world/mapdata/map_list_data.h"

// Last: Xlib's macros (None, Bool, Status) would rename members of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {
namespace fs = std::filesystem;

template <typename Pred>
bool WaitFor(Pred pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// Windows of other tests come and go on the same display: a window gone
// between listing and reading it is no error here.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* d, Window w) {
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The window of process `pid` named `name` (other tests' editors have the same name), or 0.
Window FindWindow(Display* d, Window w, const char* name, long pid) {
    char* n = nullptr;
    if (XFetchName(d, w, &n) && n) {
        bool match = std::strcmp(n, name) == 0;
        XFree(n);
        if (match && WindowPid(d, w) == pid) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(d, children[i], name, pid);
    if (children) XFree(children);
    return found;
}

// What a window manager sends when its close button is pressed.
void RequestClose(Display* d, Window w) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

TEST(MapToolWindow, ClosingWithUnsavedEditsAsksAndSavesOnTheAnswer) {
    if (!std::getenv("DISPLAY")) MEWLARK_SKIP_OR_FAIL("no X display");
    std::string dir = (fs::temp_directory_path() / ("mewlark_maptool_close_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = dir + "/new.json";
    // Add a map at once; press Return much later, when the question is up.
    std::ofstream(dir + "/edit.jsonl") << "{\"frame\": 3, \"key\": \"LeftControl\", \"down\": true}\n"
                                          "{\"frame\": 3, \"key\": \"M\", \"down\": true}\n"
                                          "{\"frame\": 4, \"key\": \"M\", \"down\": false}\n"
                                          "{\"frame\": 4, \"key\": \"LeftControl\", \"down\": false}\n"
                                          "{\"frame\": 240, \"key\": \"Return\", \"down\": true}\n"
                                          "{\"frame\": 241, \"key\": \"Return\", \"down\": false}\n";
    std::vector<std::string> args = {MEWLARK_MAPTOOL, file, "--data-dir", dir + "/data", "--window-size", "720x1280",
                                     "--fixed-step", "--autosave-interval", "0.05", "--input", dir + "/edit.jsonl"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = dir + "/out.txt";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);

    XSetErrorHandler(IgnoreXErrors);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = FindWindow(d, DefaultRootWindow(d), "Mewlark map tool", pid)) != 0; }, 60))
        << platform::ReadTextFile(out);
    // The edit is made once the autosave holds it.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir + "/data/maptool/autosave/autosave.json"); }, 60))
        << platform::ReadTextFile(out);
    RequestClose(d, w);
    XCloseDisplay(d);

    int status = 0;
    bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120);
    if (!ended) kill(pid, SIGKILL), waitpid(pid, &status, 0);
    ASSERT_TRUE(ended) << "the editor did not end after its question was answered";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Closed only through the answer: the document was saved, with its map.
    auto saved = Mewlark::MapListData::Load(platform::ReadTextFile(file));
    ASSERT_TRUE(saved) << platform::ReadTextFile(out);
    EXPECT_EQ(saved->mapDataList.size(), 1u);
    EXPECT_NE(platform::ReadTextFile(out).find("saved " + file), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
