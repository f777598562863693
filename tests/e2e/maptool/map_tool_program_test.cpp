// The map tool as a program: a save killed part way leaves the previous file
// whole, the autosave of a killed editor is offered back at the next start,
// and scripted input makes a two-map document from nothing that the game
// then plays.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "maptool/map_tool_camera_controller.h"
#include "maptool/map_tool_files.h"
#include "platform/base/json.h"
#include "platform/base/strings.h"
#include "platform/core/test_harness.h"
#include "platform/render/camera.h"
#include "world/mapdata/map_list_data.h"

// Two of the three tests drive the editor as a separate process and judge it from outside, by its
// exit code, its JSON report and the documents it leaves on disk; the save test forks the test
// program itself instead. Input is a file of JSON lines built with Key, handed over by --input and
// applied by frame number, so a script must be complete before the program starts. Spawn and Wait
// bracket a process that is to be killed, and RunProgram joins them for one that ends by itself.
// Each test works in its own TempDir folder and removes it last, so a failed ASSERT, which returns
// early, leaves the folder behind.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using Mewlark::MapListData;

// The process id keeps two runs at the same time apart; the folder is emptied first because an
// earlier process may have had the same id.
std::string TempDir(const std::string& name) {
    auto p = fs::temp_directory_path() / ("mewlark_maptool_e2e_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// Runs in the folder of `out`, where the program's DebugLog.txt lands too.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    // posix_spawn wants writable char pointers, so argv points into this copy, which has to stay
    // alive and unchanged until the call returns.
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child carries out these actions in the order they are added. Descriptor 1 must be the
    // file before it is duplicated onto 2, or stderr would go to the old stdout. The file is
    // opened before the change of folder, so a relative `out` still counts from the caller's
    // folder.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string cwd = fs::path(out).parent_path().string();
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The pid is passed on only when the spawn succeeded; -1 stands for a process that was never
    // started and must not reach Wait or kill, where -1 means any child or every process.
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    // Folds both ways of ending into one number, as shells do: exit code 3 gives 3, and death by
    // SIGKILL (9) gives 128 + 9 = 137. The call blocks until the child ends and reaps it.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunProgram(const std::vector<std::string>& args, const std::string& out) {
    pid_t pid = Spawn(args, out);
    // -1 cannot be mistaken for a result of Wait, which is 0 or more.
    return pid > 0 ? Wait(pid) : -1;
}

template <typename Pred>
bool WaitFor(Pred pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline catches a condition that came true during the final sleep;
    // with 0 seconds it is the only check.
    return pred();
}

platform::Json ReadJson(const std::string& path) {
    bool ok = false;
    std::string text = platform::ReadTextFile(path, &ok);
    // An unreadable file gives a null value and malformed text a discarded one, without an
    // exception, so callers test is_object() before they trust the fields.
    return ok ? platform::Json::parse(text, nullptr, false) : platform::Json();
}

// Builds maps with ids 1 to `maps`, each nine lanes (x from -4 to 4) by `rows`. Document(1, 5)
// holds 45 tiles and Document(60, 100) holds 60 * 100 * 9 = 54000, enough to make the write last
// long enough to be caught.
std::string Document(int maps, int rows) {
    MapListData d;
    for (int id = 1; id <= maps; ++id) {
        Mewlark::MapData m;
        m.id = id;
        for (int z = 1; z <= rows; ++z)
            for (int x = -4; x <= 4; ++x) {
                Mewlark::TileData t;
                t.posVec3 = {x, 1, z};
                m.tileMapData.tileDataList.push_back(t);
            }
        d.mapDataList[id] = m;
    }
    return d.ToJson();
}

TEST(MapToolProgram, AKilledSaveLeavesThePreviousFileWhole) {
    std::string dir = TempDir("killsave");
    std::string path = dir + "/MapList.json";
    const std::string small = Document(1, 5), big = Document(60, 100);  // big: several megabytes
    Mewlark::MapTool::MapToolFiles files(dir + "/tool");
    std::string error;
    ASSERT_TRUE(files.SaveDocument(path, small, &error)) << error;
    // The moment to kill: while a temporary file stands beside the document
    // (the write is under way), or the document's size is neither version's.
    auto writing = [&] {
        // The error code keeps a file that vanishes between two calls from throwing, and a failed
        // file_size does not count as writing. A temporary file left from an earlier round would
        // make this true at once, which is why each round ends by removing them.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().rfind("MapList.json.tmp", 0) == 0) return true;
        auto size = fs::file_size(path, ec);
        return !ec && size != small.size() && size != big.size();
    };
    int killedWriting = 0;
    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two versions in turn until it is killed.
            Mewlark::MapTool::MapToolFiles f(dir + "/tool");
            std::string e;
            // Starts with the big version, since the small one is already in place. The loop has
            // no exit, so the child never runs on into the parent's part of the test.
            for (long i = 0;; ++i) f.SaveDocument(path, i % 2 ? small : big, &e);
        }
        // A timeout here is not a failure in itself: the child is killed all the same and the
        // round just adds nothing to the count.
        killedWriting += WaitFor(writing, 5) ? 1 : 0;
        kill(child, SIGKILL);
        // Reaping the child first means nobody is writing when the file is read below. The value
        // 137 also proves that it was still running when the signal came, not that it had crashed
        // earlier.
        ASSERT_EQ(Wait(child), 128 + SIGKILL);
        std::string text = platform::ReadTextFile(path);
        ASSERT_TRUE(text == small || text == big) << "round " << round << ": the file is torn (" << text.size()
                                                  << " bytes)";
        ASSERT_TRUE(MapListData::Load(text));
        // What the killed save left: its temporary file, which the next save does not need.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("MapList.json.tmp", 0) == 0) fs::remove(e.path());
    }
    // At least five of the eight rounds must have seen a write under way, or the whole files found
    // above would prove little.
    EXPECT_GT(killedWriting, 4) << "most kills land while a save is writing";
    // The children saved with the same tool folder, so this bound covers the backups of their
    // saves too.
    EXPECT_LE(files.BackupsOf(path).size(), 10u);
    fs::remove_all(dir);
}

// One scripted key press (and release a frame later), with modifiers held.
void Key(std::ofstream& s, int frame, const char* key, std::vector<const char*> mods = {}) {
    // Modifiers go down before the key and come up after it, so they are held for the whole press.
    // Key(s, 3, "M", {"LeftControl"}) writes LeftControl down and M down at frame 3, then M up and
    // LeftControl up at frame 4. The next press should therefore start at least two frames later.
    for (const char* m : mods) s << "{\"frame\": " << frame << ", \"key\": \"" << m << "\", \"down\": true}\n";
    s << "{\"frame\": " << frame << ", \"key\": \"" << key << "\", \"down\": true}\n";
    s << "{\"frame\": " << frame + 1 << ", \"key\": \"" << key << "\", \"down\": false}\n";
    for (const char* m : mods) s << "{\"frame\": " << frame + 1 << ", \"key\": \"" << m << "\", \"down\": false}\n";
}

TEST(MapToolProgram, TheAutosaveOfAKilledEditorIsOfferedBack) {
    std::string dir = TempDir("autosave");
    std::string file = dir + "/maps.json";
    {
        // The enclosing block closes the stream, which flushes the script to disk before the
        // editor is spawned.
        std::ofstream s(dir + "/edit.jsonl");
        Key(s, 3, "M", {"LeftControl"});  // add map 1
        Key(s, 8, "M", {"LeftControl"});  // and map 2
    }
    pid_t editor = Spawn({MEWLARK_MAPTOOL, "--headless", "--paced", "--frames", "100000", "--data-dir", dir + "/data",
                          "--autosave-interval", "0.5", "--input", dir + "/edit.jsonl", file},
                         dir + "/out1.txt");
    ASSERT_GT(editor, 0);
    std::string autosave = dir + "/data/maptool/autosave/autosave.json";
    // Waiting for the file alone would not do: an autosave made between the two key presses holds
    // only map 1.
    ASSERT_TRUE(WaitFor([&] {
        auto d = MapListData::Load(platform::ReadTextFile(autosave));
        return d && d->mapDataList.size() == 2;
    }, 30)) << platform::ReadTextFile(dir + "/out1.txt");
    kill(editor, SIGKILL);
    ASSERT_EQ(Wait(editor), 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(file)) << "nothing was saved by hand";

    // The next start offers it; Return takes it, Ctrl+S saves it where it belongs.
    {
        std::ofstream s(dir + "/answer.jsonl");
        Key(s, 3, "Return");
        Key(s, 6, "S", {"LeftControl"});
    }
    // No document is named on this command line. The shared data folder is the only link to the
    // killed editor, so the report's file path, checked below, must have come from there.
    ASSERT_EQ(RunProgram({MEWLARK_MAPTOOL, "--headless", "--frames", "12", "--data-dir", dir + "/data", "--input",
                   dir + "/answer.jsonl", "--report", dir + "/report.json"},
                  dir + "/out2.txt"),
              0)
        << platform::ReadTextFile(dir + "/out2.txt");
    platform::Json r = ReadJson(dir + "/report.json");
    ASSERT_TRUE(r.is_object());
    // The fallback given to value() is the failing answer in each of these checks, so a field
    // absent from the report fails the test.
    EXPECT_TRUE(r.value("autosaveOffered", false));
    EXPECT_EQ(r["maps"], platform::Json::parse("[1, 2]"));
    EXPECT_EQ(r.value("file", ""), file);
    EXPECT_FALSE(r.value("dirty", true));
    auto saved = MapListData::Load(platform::ReadTextFile(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->mapDataList.size(), 2u);

    // A clean end leaves nothing to offer.
    ASSERT_EQ(RunProgram({MEWLARK_MAPTOOL, "--headless", "--frames", "3", "--data-dir", dir + "/data", "--report",
                   dir + "/report2.json"},
                  dir + "/out3.txt"),
              0);
    EXPECT_FALSE(ReadJson(dir + "/report2.json").value("autosaveOffered", true));
    fs::remove_all(dir);
}

// Screen point of world cell (x, z)'s top in the editor's top view (key 4).
struct TopView {
    // Members are built before the constructor's body runs, so the harness is there when the
    // camera object is created.
    platform::TestHarness h;
    platform::Camera* camera = nullptr;
    TopView() {
        platform::GameObject* g = platform::GameObject::Create("cam");
        camera = g->AddComponent<platform::Camera>();
        // The points land on the intended cells only while this camera projects as the editor's
        // does, so its settings and preset have to follow the editor's.
        camera->fieldOfView = 60;
        camera->farClipPlane = 400;
        g->AddComponent<Mewlark::MapTool::MapToolCameraController>()->SetPreset(4);
    }
    std::string At(int x, int z) {
        // A cell is 2 world units wide and its top lies at height 2: cell (1, 24) is the world
        // point (2, 2, 48). The result is text for the script's "pointer" field.
        platform::Vector3 s = camera->WorldToScreenPoint({2.f * x, 2.f, 2.f * z});
        return platform::Format("[{0}, {1}]", s.x, s.y);
    }
};

TEST(MapToolProgram, ScriptedInputMakesATwoMapDocumentThatTheGamePlays) {
    std::string dir = TempDir("script");
    std::string file = dir + "/two.json";
    TopView view;
    // The frame of the latest event. Key does not advance it, and since a release falls on f + 1,
    // each step of 2 starts just after the release before it.
    int f = 2;
    {
        std::ofstream s(dir + "/make.jsonl");
        Key(s, f, "4");                       // top view
        Key(s, f += 2, "M", {"LeftControl"});  // map 1
        Key(s, f += 2, "B");                  // place mode
        // Drags one stroke per lane. The pointer reaches row 1 a frame before the button goes
        // down, then moves one row a frame so that no row is skipped. With 24 rows a lane takes 2
        // + 1 + 23 + 1 = 27 frames: the first begins at frame 8 and ends at 33.
        auto paint = [&](int rows) {
            for (int lane = -1; lane <= 1; ++lane) {
                s << "{\"frame\": " << (f += 2) << ", \"pointer\": " << view.At(lane, 1) << "}\n";
                s << "{\"frame\": " << ++f << ", \"button\": 0, \"down\": true}\n";
                for (int z = 2; z <= rows; ++z) s << "{\"frame\": " << ++f << ", \"pointer\": " << view.At(lane, z) << "}\n";
                s << "{\"frame\": " << ++f << ", \"button\": 0, \"down\": false}\n";
            }
        };
        paint(24);
        Key(s, f += 2, "M", {"LeftControl"});          // map 2 (the choice stays on map 1)
        Key(s, f += 2, "RightArrow", {"LeftControl"});  // go to map 2
        paint(16);
        Key(s, f += 2, "Z", {"LeftControl"});          // undo the last lane...
        Key(s, f += 2, "Y", {"LeftControl"});          // ...and redo it
        Key(s, f += 2, "S", {"LeftControl"});
        // The command line sets no frame count, so this event is what ends the run; it comes two
        // frames after the S key is released.
        s << "{\"frame\": " << f + 3 << ", \"quit\": true}\n";
    }
    ASSERT_EQ(RunProgram({MEWLARK_MAPTOOL, "--headless", "--data-dir", dir + "/data", "--input", dir + "/make.jsonl",
                   "--report", dir + "/report.json", file},
                  dir + "/out.txt"),
              0)
        << platform::ReadTextFile(dir + "/out.txt");
    platform::Json r = ReadJson(dir + "/report.json");
    EXPECT_EQ(r["maps"], platform::Json::parse("[1, 2]")) << r.dump();
    EXPECT_FALSE(r.value("dirty", true));
    auto doc = MapListData::Load(platform::ReadTextFile(file));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->mapDataList.size(), 2u);
    // Exact counts, 72 and 48 tiles, rule out missed rows as well as stray tiles. For map 2 they
    // also prove the redo: without it the undone lane would be missing.
    EXPECT_EQ(doc->mapDataList.at(1).tileMapData.tileDataList.size(), 3u * 24u);
    EXPECT_EQ(doc->mapDataList.at(2).tileMapData.tileDataList.size(), 3u * 16u);
    for (const auto& t : doc->mapDataList.at(2).tileMapData.tileDataList) {
        EXPECT_GE(t.posVec3.x, -1);
        EXPECT_LE(t.posVec3.x, 1);
        EXPECT_EQ(t.posVec3.y, 1);
    }

    // The game plays it: the autopilot runs on the two maps.
    // DebugLog.txt of the editor's run above lies in its folder.
    EXPECT_TRUE(fs::exists(dir + "/DebugLog.txt"));
    // The command goes through the shell, which performs the redirection and splits at spaces, so
    // the paths must contain none.
    std::string game = std::string(MEWLARK_GAME) + " --headless --autopilot --seed 1 --max-distance 150 --seconds 60" +
                       " --data-dir " + dir + "/game --maps " + file + " --report " + dir + "/game.json" +
                       " --set ads.desktop.auto_close=true > " + dir + "/game.txt 2>&1";
    ASSERT_EQ(std::system(game.c_str()), 0) << platform::ReadTextFile(dir + "/game.txt");
    platform::Json g = ReadJson(dir + "/game.json");
    ASSERT_TRUE(g.is_object()) << platform::ReadTextFile(dir + "/game.txt");
    EXPECT_GE(g.value("distance", 0.0), 150.0) << g.dump();
    // More than three placements from a document of two maps means that at least one map was used
    // again; it also keeps the loop below from passing on an empty list.
    ASSERT_GT(g["mapsPlaced"].size(), 3u);
    for (auto& id : g["mapsPlaced"]) EXPECT_TRUE(id == 1 || id == 2) << id;
    fs::remove_all(dir);
}

}  // namespace
