// Saving, backups, the recent list, the autosave and the crash offer, and
// the log file.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <signal.h>
#include <functional>

#include "map_tool_fixture.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include <set>

namespace Mewlark::MapTool::Testing {
namespace {

// Maps are numbered 1 to `maps`, and the same count gives the same text. The tests use this to
// tell which version a file holds.
std::string Doc(int maps) {
    MapListData d;
    for (int i = 1; i <= maps; ++i) d.mapDataList[i] = Road(i, 2);
    return d.ToJson();
}

// `dir` must be declared before `files`, because members are initialised in that order and the
// tool folder's path is built from it. The folder is named after the running test and removed when
// that test ends.
struct Files : ::testing::Test {
    std::string dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    MapToolFiles files{dir + "/tool"};
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Read(const std::string& p) { return platform::ReadTextFile(p); }
};

TEST_F(Files, SavingRefusesWhatTheGameWouldNotReadAndKeepsTheFile) {
    std::string path = dir + "/MapList.json";
    std::string error;
    // The cases below need a good file in place, so the test stops here if this save fails.
    ASSERT_TRUE(files.SaveDocument(path, Doc(1), &error)) << error;
    struct Bad {
        const char* text;
    };
    // Four ways to be unreadable: an id of the wrong type, cut-off JSON, empty text, and an
    // unsupported version number. Each must be turned down before the file on disk is touched.
    for (Bad b : {Bad{"{\"version\": 3, \"mapDataList\": {\"1\": {\"id\": \"one\"}}}"}, Bad{"{"}, Bad{""},
                  Bad{"{\"version\": 7}"}}) {
        EXPECT_FALSE(files.SaveDocument(path, b.text, &error)) << b.text;
        EXPECT_NE(error.find("would not read"), std::string::npos) << error;
        EXPECT_EQ(Read(path), Doc(1));
    }
    // The one good save had no earlier file to keep, so any backup here would have to come from a
    // refused save.
    EXPECT_TRUE(files.BackupsOf(path).empty()) << "a refused save makes no backup";
    // Saving does not create missing folders; it fails instead.
    EXPECT_FALSE(files.SaveDocument(dir + "/no/such/folder/x.json", Doc(1), &error));
}

TEST_F(Files, EverySaveKeepsThePreviousFileAndTheLastTenBackups) {
    std::string path = dir + "/MapList.json";
    std::string error;
    // The first save has nothing to back up, so 13 saves make 12 backups, versions 1 to 12.
    // Keeping the last ten drops versions 1 and 2.
    for (int i = 1; i <= 13; ++i) ASSERT_TRUE(files.SaveDocument(path, Doc(i), &error)) << error;
    EXPECT_EQ(Read(path), Doc(13));
    std::vector<std::string> backups = files.BackupsOf(path);
    ASSERT_EQ(backups.size(), 10u);
    // Oldest first: the versions 3 to 12.
    EXPECT_EQ(Read(backups.front()), Doc(3));
    EXPECT_EQ(Read(backups.back()), Doc(12));
    std::vector<std::string> recent = files.RecentFiles();
    // Thirteen saves of one path make a single entry, stored in absolute, normalised form so that
    // different spellings of a path can match.
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0], std::filesystem::absolute(path).lexically_normal().string());
    // Backups of another document's name are its own.
    ASSERT_TRUE(files.SaveDocument(dir + "/Other.json", Doc(1), &error));
    EXPECT_EQ(files.BackupsOf(dir + "/Other.json").size(), 0u);
    EXPECT_EQ(files.BackupsOf(path).size(), 10u);
}

TEST_F(Files, TheRecentListIsNewestFirstWithoutRepeatsAndAtMostTen) {
    // After twelve additions the list holds f11 down to f2. Adding f5 again moves it to the front
    // without pushing out another entry, so f11 comes second and the length stays ten.
    for (int i = 0; i < 12; ++i) files.AddRecent(dir + "/f" + std::to_string(i) + ".json");
    files.AddRecent(dir + "/f5.json");
    std::vector<std::string> recent = files.RecentFiles();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(std::filesystem::path(recent[0]).filename(), "f5.json");
    EXPECT_EQ(std::filesystem::path(recent[1]).filename(), "f11.json");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), recent[0]), 1);
}

TEST_F(Files, ASessionLeftByADeadProcessIsACrash) {
    // BeginSession returns true only when it finds the lock of a session that did not end. It also
    // leaves a lock for this process, which EndSession removes.
    EXPECT_FALSE(files.BeginSession()) << "no earlier session";
    files.EndSession();
    EXPECT_FALSE(files.BeginSession());
    // This process still runs: its lock is not a crash.
    EXPECT_FALSE(files.BeginSession());
    // A lock naming a process that is gone.
    platform::WriteTextFileAtomic(files.folder() + "/session.lock", "999999999");
    EXPECT_TRUE(files.BeginSession());
    ASSERT_TRUE(files.WriteAutosave(Doc(2), "/maps/a.json"));
    std::string text, source;
    ASSERT_TRUE(files.ReadAutosave(&text, &source));
    EXPECT_EQ(text, Doc(2));
    // The autosave remembers which document it came from, so that recovered work can go back to
    // the same path.
    EXPECT_EQ(source, "/maps/a.json");
    files.EndSession();
    EXPECT_FALSE(files.ReadAutosave(&text, &source)) << "a clean end drops the autosave";
}

TEST_F(Files, EveryLogMessageLandsInTheDebugLog) {
    std::string path = dir + "/DebugLog.txt";
    {
        // The inner scope matters: the log must be destroyed before the file is read, and the
        // message sent after it must not reach the file.
        DebugLogFile log(path);
        platform::Log::Info("placed a tile");
        platform::Log::Error("a bad thing");
    }
    platform::Log::Info("after the file closed");
    std::string text = Read(path);
    EXPECT_NE(text.find("placed a tile"), std::string::npos);
    EXPECT_NE(text.find("a bad thing"), std::string::npos);
    EXPECT_EQ(text.find("after the file closed"), std::string::npos);
}

using EditorFiles = MapToolFixture;

TEST_F(EditorFiles, TheAutosaveOfACrashedSessionIsOfferedBack) {
    // A session that died with unsaved edits: its lock and its autosave are left.
    MapToolFiles files(folder);
    // Both files are needed: the lock shows that the session died, and the autosave holds what can
    // be recovered.
    platform::WriteTextFileAtomic(folder + "/session.lock", "999999999");
    ASSERT_TRUE(files.WriteAutosave(Doc(3), folder + "/maps.json"));
    // A new editor starts.
    scene.editor->gameObject()->SetActive(false);
    platform::GameObject* go = platform::GameObject::Create("Editor2");
    auto* editor = go->AddComponent<MapToolEditor>();
    editor->panels = scene.panels.get();
    // The files object has to be set before the first frame, since that is when the new editor
    // looks for a crashed session and makes its offer.
    editor->files = std::make_shared<MapToolFiles>(folder);
    h.Frame();
    EXPECT_TRUE(editor->autosaveOffered);
    ASSERT_TRUE(P().askUI.shown);
    P().askUI.OnButtonClicked(true);
    ASSERT_TRUE(M().LoadedMapListData);
    EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 3u);
    // The recovered document takes the path it was being edited under, not that of the autosave,
    // so the Save below writes to `maps.json`.
    EXPECT_EQ(editor->filePath, folder + "/maps.json");
    EXPECT_TRUE(editor->Dirty()) << "recovered edits are not saved yet";
    ASSERT_TRUE(editor->Save());
    EXPECT_FALSE(editor->Dirty());
    EXPECT_EQ(MapListData::Load(platform::ReadTextFile(folder + "/maps.json"))->mapDataList.size(), 3u);
}

TEST_F(EditorFiles, ClosingWithUnsavedEditsAsksFirst) {
    MapToolEditor& e = *scene.editor;
    e.NewDocument(folder + "/new.json");
    e.RequestClose();
    EXPECT_TRUE(e.quitNow) << "nothing to lose: it closes";
    // The first close went through, so its flags are lowered again. Otherwise the later check that
    // the editor stays open would fail on the old value.
    e.quitNow = false;
    platform::Engine::Get().quitRequested = false;
    M().AddMap();
    ASSERT_TRUE(e.Dirty());
    // Undone back to the saved state: nothing to lose; redone: unsaved again.
    M().Undo();
    // Dirty depends on whether the document is at its saved state, not on whether anything was
    // ever done. One edit and one undo make it unsaved and then saved again.
    EXPECT_FALSE(e.Dirty());
    M().Redo();
    EXPECT_TRUE(e.Dirty());
    e.RequestClose();
    EXPECT_FALSE(e.quitNow);
    ASSERT_TRUE(P().askUI.shown);
    P().askUI.OnButtonClicked(true);  // save and close
    EXPECT_TRUE(e.quitNow);
    // The file must be written before the editor quits. The single map in it is the one added
    // above.
    EXPECT_EQ(MapListData::Load(platform::ReadTextFile(folder + "/new.json"))->mapDataList.size(), 1u);
}

TEST_F(EditorFiles, OpeningNewOrImportingOverUnsavedEditsAsksFirst) {
    MapToolEditor& e = *scene.editor;
    std::string other = folder + "/other.json";
    platform::WriteTextFileAtomic(other, Doc(3));
    e.NewDocument(folder + "/mine.json");
    // A new document without edits has nothing to lose, so opening replaces it immediately and
    // loads the three maps.
    e.RequestOpen(other);  // nothing to lose: at once
    EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 3u);
    EXPECT_FALSE(P().askUI.shown);
    M().AddMap();
    struct Case {
        const char* name;
        std::function<void()> request;
    };
    // All three requests replace the document, so all must ask first. The import names a table
    // that is not written here, which shows that the question comes before the file is read.
    const Case cases[] = {
        {"open", [&] { e.RequestOpen(other); }},
        {"new", [&] { e.RequestNew(folder + "/fresh.json"); }},
        {"import", [&] { e.RequestImport(folder + "/none.txt", ""); }},
    };
    for (const Case& c : cases) {
        c.request();
        ASSERT_TRUE(P().askUI.shown) << c.name;
        P().askUI.OnButtonClicked(false);  // cancel
        // Three maps were opened and one added, so four must still be there after every cancel.
        EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 4u) << c.name << ": the edits stay";
        EXPECT_TRUE(e.Dirty());
    }
    e.RequestNew(folder + "/fresh.json");
    P().askUI.OnButtonClicked(true);
    EXPECT_TRUE(M().LoadedMapListData->mapDataList.empty());
    EXPECT_EQ(e.filePath, folder + "/fresh.json");
}

TEST_F(EditorFiles, TheShippedMapListSavedUnchangedIsTheSameBytes) {
    std::string shipped = platform::ReadTextFile(std::string(MEWLARK_SOURCE_DIR) + "/data/maps/MapList.json");
    ASSERT_FALSE(shipped.empty());
    std::string copy = folder + "/MapList.json";
    // The test works on a copy, so that saving never writes to the map list in the source tree.
    platform::WriteTextFileAtomic(copy, shipped);
    ASSERT_TRUE(scene.editor->Open(copy));
    ASSERT_TRUE(scene.editor->Save());
    // Comparing inside `EXPECT_TRUE` keeps a failure short. `EXPECT_EQ` would print both whole
    // files.
    EXPECT_TRUE(platform::ReadTextFile(copy) == shipped) << "a designer's diff shows only what was edited";
}

TEST_F(EditorFiles, OpeningABadFileKeepsTheDocumentBeingEdited) {
    MapToolEditor& e = *scene.editor;
    std::string good = folder + "/good.json", bad = folder + "/bad.json";
    platform::WriteTextFileAtomic(good, Doc(2));
    // The text breaks off inside the list, so parsing fails after the file itself was read. The
    // missing file below covers the other failure, where there is nothing to read.
    platform::WriteTextFileAtomic(bad, "{\"version\": 3, \"mapDataList\": [");
    ASSERT_TRUE(e.Open(good));
    EXPECT_FALSE(e.Open(bad));
    EXPECT_FALSE(e.Open(folder + "/missing.json"));
    EXPECT_EQ(e.filePath, good);
    EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 2u);
    // Open, save unchanged, open again: the same records.
    ASSERT_TRUE(e.Save());
    // This is a copy, not a reference, because the next Open replaces the loaded document.
    MapListData first = *M().LoadedMapListData;
    ASSERT_TRUE(e.Open(good));
    EXPECT_EQ(*M().LoadedMapListData, first);
}

TEST_F(EditorFiles, ALegacyImportIsANewDocumentSavedBesideItsTables) {
    MapToolEditor& e = *scene.editor;
    std::string maps = folder + "/maps.txt", fish = folder + "/fish.txt";
    platform::WriteTextFileAtomic(maps, "1,0,4|1/1/1,4|2/1/2\n2,1,4|1/1/1\n");
    platform::WriteTextFileAtomic(fish, "0,1,4|1,4|2\n");
    platform::WriteTextFileAtomic(folder + "/maps.json", "{}");  // a document of that name stays untouched
    ASSERT_TRUE(e.ImportLegacy(maps, fish));
    // The name is built from the maps table, and `-imported` keeps it clear of the existing
    // `maps.json`.
    EXPECT_EQ(e.filePath, folder + "/maps-imported.json");
    // The imported document is on no disk yet, so it counts as unsaved until the first Save.
    EXPECT_TRUE(e.Dirty());
    ASSERT_TRUE(e.Save());
    auto saved = MapListData::Load(platform::ReadTextFile(folder + "/maps-imported.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->mapDataList.size(), 2u);
    EXPECT_EQ(saved->mapDataList.at(1).fishMapDataList.at(0).fishDataList.size(), 3u);
    EXPECT_EQ(platform::ReadTextFile(folder + "/maps.json"), "{}");

    platform::WriteTextFileAtomic(maps, "1,0,4|1/1/1\n2,0,4|1/one/1\n");
    EXPECT_FALSE(e.ImportLegacy(maps, ""));
    EXPECT_NE(e.statusText.find("import stopped"), std::string::npos) << e.statusText;
    // The second line has a word where a number belongs. The import reports failure, yet the map
    // read before that line is loaded and replaces the two maps from the first import.
    EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 1u);
    EXPECT_FALSE(e.ImportLegacy(folder + "/missing.txt", ""));
}

TEST_F(EditorFiles, PlayMapStartsTheGameOnACopyThatBeginsWithTheMap) {
    MapListData d;
    d.mapDataList[1] = Road(1, 2);
    d.mapDataList[7] = Road(7, 6);
    Load(d);
    M().SetNowSelectedMapId(7);
    // A stand-in for the game that writes down how it was started.
    std::string fake = folder + "/fake-game.sh", args = folder + "/args.txt";
    // The script writes one argument per line to a temporary name and then renames it. The waiting
    // loop below looks only for the final name, so it cannot read a half-written list.
    platform::WriteTextFileAtomic(fake, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + args + ".tmp && mv " + args + ".tmp " + args + "\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    scene.editor->gameProgram = fake;
    ASSERT_TRUE(scene.editor->PlaySelectedMap()) << scene.editor->statusText;
    // The game starts in a process of its own, so its output is polled for. The time limit keeps a
    // failed start from hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(args) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::istringstream in(platform::ReadTextFile(args));
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    // Stops the test before `got[1]` to `got[3]` are read from a list that is too short.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "--maps");
    EXPECT_EQ(got[2], "--data-dir");
    EXPECT_EQ(got[3], folder + "/play-data") << "its own data folder, not the player's";
    auto play = MapListData::Load(platform::ReadTextFile(got[1]));
    ASSERT_TRUE(play);
    // The two roads differ in length, 2 and 6, so this can hold only if map 7's tiles took the
    // place of map 1's in the copy.
    EXPECT_EQ(play->mapDataList.at(1).tileMapData, d.mapDataList.at(7).tileMapData);
    // The ended game is reaped by the editor's frames, not left a zombie.
    long pid = std::stol(scene.editor->statusText.substr(scene.editor->statusText.rfind(' ') + 1));
    // (The game is another process: wait in wall-clock time, a frame at a time.)
    auto reapDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child still counts
    // as existing until its parent waits for it, so the call keeps succeeding until a frame has
    // reaped it.
    while (::kill(static_cast<pid_t>(pid), 0) == 0 && std::chrono::steady_clock::now() < reapDeadline) {
        h.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
}

TEST_F(EditorFiles, ThePreviewRollsTheLayersAsTheGameDoes) {
    MapData m = Road(1, 2);
    // The ids 0 and 4 differ from the positions 0 and 1, so mixing up a layer's id with its index
    // would show.
    m.trapMapDataList = {{0, 1}, {4, 5}};
    m.fishMapDataList = {{0, 1, {}}, {1, 3, {}}};
    // The same seed gives the same roll; across seeds every layer comes up.
    std::set<int> traps, fish;
    // The roll depends only on the map and the seed, so these forty seeds give the same results on
    // each run and the test cannot fail by chance.
    for (unsigned long long seed = 1; seed <= 40; ++seed) {
        PreviewRoll a = RollLayers(m, seed), b = RollLayers(m, seed);
        EXPECT_EQ(a.trapLayerId, b.trapLayerId);
        EXPECT_EQ(a.fishLayerIndex, b.fishLayerIndex);
        EXPECT_EQ(m.trapMapDataList[static_cast<size_t>(a.trapLayerIndex)].id, a.trapLayerId);
        traps.insert(a.trapLayerId);
        fish.insert(a.fishLayerIndex);
    }
    EXPECT_EQ(traps, (std::set<int>{0, 4}));
    EXPECT_EQ(fish, (std::set<int>{0, 1}));
    MapData bare;
    PreviewRoll none = RollLayers(bare, 1);
    // With no layers the trap id falls back to 0 while both indices are -1. Code that needs to
    // know whether a layer exists must look at the index.
    EXPECT_EQ(none.trapLayerId, 0);
    EXPECT_EQ(none.trapLayerIndex, -1);
    EXPECT_EQ(none.fishLayerIndex, -1);

    MapListData d;
    d.mapDataList[1] = Road(1, 2);
    d.mapDataList[7] = Road(7, 5);
    std::optional<MapListData> play = MapListData::Load(PlayDocumentFor(d, 7));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->mapDataList.at(1).tileMapData, d.mapDataList.at(7).tileMapData);
    // Map 7 also stays under its own id, so the copy holds its tiles twice, as map 1 and as map 7.
    EXPECT_EQ(play->mapDataList.at(7), d.mapDataList.at(7));
    // An id that is not in the list gives empty text, which a caller can test for before starting
    // a game.
    EXPECT_TRUE(PlayDocumentFor(d, 3).empty());
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
