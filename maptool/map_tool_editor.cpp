/*
 * Ties the document in MapToolManager to its file, the autosave, the dialogs and the user's input.
 * Unsaved edits are detected by comparing the manager's state tag with savedTag_, which is
 * refreshed after a new document, an open or a successful save. Update runs each frame: it reaps
 * finished games, autosaves when due, then gives input to an open dialog or else to Shortcuts and
 * Pointer. Start has to run before a file operation unless files was set beforehand, because it
 * creates the file helper.
 */
#include "maptool/map_tool_editor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "maptool/map_tool_manager.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace Mewlark::MapTool {
using platform::Input;
using platform::KeyCode;
namespace fs = std::filesystem;

namespace {
MapToolManager* M() { return MapToolManager::instance; }
bool Ctrl() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
bool Shift() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }
}  // namespace

void MapToolEditor::Start() {
    if (!files) files = std::make_shared<MapToolFiles>();
    nextAutosave_ = platform::Time::realtimeSinceStartup + autosaveInterval;
    // The session is opened before the autosave is looked at, since its result tells whether the
    // last one ended properly.
    bool crashed = files->BeginSession();
    std::string text, source;
    if (crashed && files->ReadAutosave(&text, &source)) {
        autosaveOffered = true;
        platform::Log::Warning("map tool: the last session did not end; its autosave is offered back");
        if (AskUI* ask = M() ? M()->OpenAskUI() : nullptr) {
            // The callbacks run when the dialog is answered, after Start has returned, so text and
            // source are captured by value.
            ask->Open("이전 세션이 비정상 종료되었습니다.\n자동 저장본을 복구할까요?\n" + source, "Yes",
                      [this, text, source] {
                          M()->LoadMapListData(text);
                          M()->InitMap();
                          filePath = source;
                          savedTag_ = ~0ull;  // the recovered edits are not on disk yet
                          statusText = "recovered the autosave of " + (source.empty() ? "a new document" : source);
                          if (panels) panels->mapListUI.Open();
                      },
                      "No", [this] { files->DiscardAutosave(); });
        }
    }
}

void MapToolEditor::OnDestroy() {
    // Ends the session only on a deliberate quit; any other teardown leaves it open.
    if (files && quitNow) files->EndSession();
}

// With no manager or no loaded document there is nothing to lose, so the answer is false.
bool MapToolEditor::Dirty() const { return M() && M()->LoadedMapListData && M()->StateTag() != savedTag_; }

void MapToolEditor::NewDocument(const std::string& path) {
    M()->NewDocument();
    filePath = path;
    // Taken after the manager has made the document, so an untouched new document does not count
    // as unsaved.
    savedTag_ = M()->StateTag();
    statusText = "new document" + (path.empty() ? std::string() : " " + path);
    if (panels) panels->mapListUI.Open();
}

bool MapToolEditor::Open(const std::string& path) {
    bool ok = false;
    std::string text = platform::ReadTextFile(path, &ok);
    if (!ok) {
        statusText = path + ": cannot be read";
        platform::Log::Error("map tool: " + statusText);
        return false;
    }
    std::string error;
    // The revision shows whether the load took effect: if it has not moved, the text was rejected,
    // and filePath and savedTag_ keep describing the document already open.
    unsigned long long before = M()->Revision();
    M()->LoadMapListData(text, &error);
    if (M()->Revision() == before) {
        statusText = path + ": " + error;
        return false;
    }
    M()->InitMap();
    filePath = path;
    savedTag_ = M()->StateTag();
    files->AddRecent(path);
    statusText = platform::Format("opened {0} ({1} maps)", path, M()->LoadedMapListData->mapDataList.size());
    platform::Log::Info("map tool: " + statusText);
    if (panels) {
        panels->mapListUI.Open();
        // The listed issues belong to the previous document, so they go, and the panel counts as
        // unchecked again.
        panels->issuesUI.issues.clear();
        panels->issuesUI.checked = false;
    }
    return true;
}

bool MapToolEditor::SaveAs(const std::string& path) {
    // The new path stays even if the save fails, so a later Save tries the same place again.
    filePath = path;
    return Save();
}

bool MapToolEditor::Save() {
    if (!M() || !M()->LoadedMapListData) return false;
    std::string error;
    if (!files->SaveDocument(filePath, M()->GetSaveTextMapListData(), &error)) {
        statusText = "not saved: " + error;
        platform::Log::Error("map tool: " + statusText);
        if (AskUI* ask = M()->OpenAskUI()) ask->Open("저장하지 못했습니다.\n" + error, "Ok", nullptr);
        return false;
    }
    // Reached only after a successful write; a failed save returns earlier and leaves the document
    // dirty.
    savedTag_ = M()->StateTag();
    statusText = "saved " + filePath;
    platform::Log::Info("map tool: " + statusText);
    return true;
}

bool MapToolEditor::ImportLegacy(const std::string& mapPath, const std::string& fishPath) {
    // okFish starts true because the fish table is optional: an empty fishPath reads nothing and
    // counts as success.
    bool okMap = false, okFish = true;
    std::string maps = platform::ReadTextFile(mapPath, &okMap);
    std::string fish = fishPath.empty() ? std::string() : platform::ReadTextFile(fishPath, &okFish);
    if (!okMap || !okFish) {
        statusText = (!okMap ? mapPath : fishPath) + ": cannot be read";
        return false;
    }
    // Cleared first because the text is shown as the reason if the import stops; an older message
    // would mislead.
    MapToolUI::DebugMessage.clear();
    bool ok = M()->LoadLegacyMapListData(maps, fish);
    // The import is a new document: it is saved under a name of its own, beside the tables.
    fs::path p(mapPath);
    // A table named maps.txt becomes maps-imported.json in the same folder, so saving does not
    // overwrite the table.
    filePath = (p.parent_path() / (p.stem().string() + "-imported.json")).string();
    // No file holds the imported state yet, so the tag is set to a value that marks it as unsaved.
    savedTag_ = ~0ull;
    statusText = ok ? platform::Format("imported {0} maps from {1}", M()->LoadedMapListData->mapDataList.size(), mapPath)
                    : "import stopped: " + MapToolUI::DebugMessage;
    if (panels) panels->mapListUI.Open();
    return ok;
}

void MapToolEditor::RequestClose() {
    if (!Dirty()) {
        // quitNow is set before Quit so that OnDestroy finds it and ends the session.
        quitNow = true;
        platform::App::Quit();
        return;
    }
    if (AskUI* ask = M()->OpenAskUI()) {
        ask->Open("저장하지 않은 변경 사항이 있습니다.\n저장하고 닫을까요?", "저장 후 닫기",
                  [this] {
                      // A failed save cancels the close, so the edits stay open in the editor.
                      if (Save()) {
                          quitNow = true;
                          platform::App::Quit();
                      }
                  },
                  "저장하지 않고 닫기",
                  [this] {
                      quitNow = true;
                      platform::App::Quit();
                  });
    }
}

// Runs the action at once when nothing is unsaved or no dialog is available to ask with. Otherwise
// the action is stored in the dialog and may run frames later, so the Request methods capture
// their paths by value.
void MapToolEditor::UnlessDirty(std::function<void()> action) {
    if (!Dirty() || !M() || !M()->askUI) {
        action();
        return;
    }
    M()->OpenAskUI()->Open("저장하지 않은 변경 사항이 있습니다.\n저장하지 않고 계속할까요?", "계속", std::move(action), "취소", nullptr);
}

void MapToolEditor::RequestOpen(const std::string& path) {
    UnlessDirty([this, path] { Open(path); });
}

void MapToolEditor::RequestNew(const std::string& path) {
    UnlessDirty([this, path] { NewDocument(path); });
}

void MapToolEditor::RequestImport(const std::string& mapPath, const std::string& fishPath) {
    UnlessDirty([this, mapPath, fishPath] { ImportLegacy(mapPath, fishPath); });
}

bool MapToolEditor::RollPreview() {
    MapData* map = M() ? M()->SelectedMap() : nullptr;
    if (!map) return false;
    lastRoll = RollLayers(*map, previewSeed);
    hasRoll = true;
    // A negative index means no layer was rolled, and the current selection is kept.
    if (lastRoll.trapLayerIndex >= 0) M()->SetNowSelectedTrapLayerIndex(lastRoll.trapLayerIndex);
    if (lastRoll.fishLayerIndex >= 0) M()->SetNowSelectedFishLayerIndex(lastRoll.fishLayerIndex);
    statusText = platform::Format("seed {0}: trap layer id {1}, fish layer {2}", previewSeed, lastRoll.trapLayerId,
                                  lastRoll.fishLayerIndex);
    return true;
}

bool MapToolEditor::PlaySelectedMap() {
    MapData* map = M() ? M()->SelectedMap() : nullptr;
    if (!map) return false;
    // Built from the document in memory, so unsaved edits are played too; filePath and savedTag_
    // are not touched.
    std::string text = PlayDocumentFor(*M()->LoadedMapListData, map->id);
    // The editor's process id keeps two running editors from overwriting each other's file:
    // process 1234 writes play-1234.json. Playing again from the same editor replaces it.
    std::string tmp = files->folder() + platform::Format("/play-{0}.json", ::getpid());
    if (!platform::WriteTextFileAtomic(tmp, text)) {
        statusText = tmp + " could not be written";
        return false;
    }
    std::string error;
    long pid = LaunchGame(gameProgram.empty() ? FindGameProgram() : gameProgram, tmp, files->folder() + "/play-data", files->folder() + "/play.log", &error);
    statusText = pid > 0 ? platform::Format("playing map {0} (game process {1})", map->id, pid) : "cannot start: " + error;
    if (pid > 0) games_.push_back(pid);
    return pid > 0;
}

void MapToolEditor::Autosave() {
    // Skips a state that is already in the document's file or in the last autosave, so an idle
    // editor does not rewrite the same text every interval.
    if (!M() || !M()->LoadedMapListData || !Dirty() || M()->StateTag() == autosavedTag_) return;
    // The tag moves only when the write succeeds, so a failed autosave is tried again at the next
    // interval.
    if (files->WriteAutosave(M()->GetSaveTextMapListData(), filePath)) autosavedTag_ = M()->StateTag();
}

void MapToolEditor::Update() {
    for (size_t i = 0; i < games_.size();) {
        // With WNOHANG, waitpid returns 0 while the game still runs. Any other result, the process
        // id or -1, drops the entry; the index then stays put because the next entry has moved
        // into its place.
        if (::waitpid(static_cast<pid_t>(games_[i]), nullptr, WNOHANG) != 0) games_.erase(games_.begin() + static_cast<long>(i));
        else ++i;
    }
    // Sits above the dialog check, so autosaving goes on while a question is waiting for its
    // answer.
    if (platform::Time::realtimeSinceStartup >= nextAutosave_) {
        nextAutosave_ = platform::Time::realtimeSinceStartup + autosaveInterval;
        Autosave();
    }
    if (!M()) return;
    M()->pointerPosition = Input::mousePosition();
    AskUI* ask = M()->askUI;
    if (ask && ask->shown) {
        // A dialog holds the keyboard and the pointer until it is answered.
        if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Y)) ask->OnButtonClicked(true);
        else if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::N)) {
            // A dialog with a single button has no No to press, so Escape or N just closes it.
            if (ask->leftShown) ask->OnButtonClicked(false);
            else ask->shown = false;
        }
        // Forgets a press begun before the dialog opened; otherwise its release could later count
        // as a click on the world.
        pressed_ = dragging_ = false;
        return;
    }
    // Typing blocks only the shortcuts; the pointer still works on the world view.
    if (!textInputActive) Shortcuts();
    Pointer();
}

void MapToolEditor::Shortcuts() {
    MapToolManager* m = M();
    // The Ctrl branch returns at its end, so Ctrl+C or Ctrl+V does not also switch the control
    // type. The plain keys below must avoid W, A, S, D, Q, E and 1 to 4, which the camera reads in
    // the same frame.
    if (Ctrl()) {
        if (Input::GetKeyDown(KeyCode::S)) Save();
        if (Input::GetKeyDown(KeyCode::Z)) Shift() ? m->Redo() : m->Undo();
        if (Input::GetKeyDown(KeyCode::Y)) m->Redo();
        if (Input::GetKeyDown(KeyCode::M)) {
            m->AddMap();
            if (panels) panels->mapListUI.Open();
        }
        if (Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::RightArrow)) {
            if (m->LoadedMapListData && !m->LoadedMapListData->mapDataList.empty()) {
                auto& maps = m->LoadedMapListData->mapDataList;
                auto it = maps.find(m->NowSelectedMapId());
                if (Input::GetKeyDown(KeyCode::RightArrow)) {
                    // Wraps at both ends: with maps 1, 2 and 5, Right from 5 gives 1 and Left from
                    // 1 gives 5. If the selected id is not in the list, Right takes the first map
                    // and Left the last.
                    it = it == maps.end() ? maps.begin() : std::next(it);
                    if (it == maps.end()) it = maps.begin();
                } else {
                    it = (it == maps.end() || it == maps.begin()) ? std::prev(maps.end()) : std::prev(it);
                }
                m->SetNowSelectedMapId(it->first);
                if (panels && panels->mapListUI.shown) panels->mapListUI.Open();
            }
        }
        return;
    }
    using CT = MapToolManager::ControlType;
    if (Input::GetKeyDown(KeyCode::V)) m->ChangeControlType(CT::Select);
    if (Input::GetKeyDown(KeyCode::B)) m->ChangeControlType(CT::Deploy);
    if (Input::GetKeyDown(KeyCode::C)) m->ChangeControlType(CT::Save);
    if (Input::GetKeyDown(KeyCode::T)) m->ChangeObjType(MapToolManager::ObjType::Tile);
    if (Input::GetKeyDown(KeyCode::F)) m->ChangeObjType(MapToolManager::ObjType::Fish);
    if (Input::GetKeyDown(KeyCode::Backspace)) m->OnSelectDelete();
    if (Input::GetKeyDown(KeyCode::Escape)) m->ClearSelection();
    // The first argument is the direction, 0 for up the axis and 1 for down; the second is the
    // axis, 0 for x, 1 for y and 2 for z.
    if (Input::GetKeyDown(KeyCode::LeftArrow)) m->OnSelectObjsInfoChanged_Pos(1, 0);
    if (Input::GetKeyDown(KeyCode::RightArrow)) m->OnSelectObjsInfoChanged_Pos(0, 0);
    if (Input::GetKeyDown(KeyCode::UpArrow)) m->OnSelectObjsInfoChanged_Pos(0, Shift() ? 1 : 2);
    if (Input::GetKeyDown(KeyCode::DownArrow)) m->OnSelectObjsInfoChanged_Pos(1, Shift() ? 1 : 2);
    if (Input::GetKeyDown(KeyCode::F5) && panels) {
        panels->issuesUI.Refresh();
        panels->issuesUI.shown = true;
    }
    if (Input::GetKeyDown(KeyCode::N) && panels && m->SelectedMap()) {
        if (panels->mapInfoUI.shown) panels->mapInfoUI.shown = false;
        else panels->mapInfoUI.Open(m->NowSelectedMapId());
    }
    if (Input::GetKeyDown(KeyCode::F6)) RollPreview();
    if (Input::GetKeyDown(KeyCode::F9)) PlaySelectedMap();
}

void MapToolEditor::Pointer() {
    if (!panels) return;
    MapToolUI& root = panels->root;
    platform::Vector2 pos = Input::mousePosition();
    // A press must begin over the world view, but once begun it is followed to its release even
    // across a panel.
    if (Input::GetMouseButtonDown(0) && pointerOverWorld) {
        pressed_ = true;
        dragging_ = false;
        pressPos_ = pos;
    }
    if (!pressed_) return;
    if (Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0)) {
        platform::Vector2 d = pos - pressPos_;
        // Up to 4 pixels of travel still counts as a click: (3, 2) is about 3.6 and stays one, (4,
        // 3) is 5 and starts a drag. The drag begins at the press position, so those first pixels
        // are not lost.
        if (!dragging_ && d.magnitude() > 4.f) {
            dragging_ = true;
            root.OnDragStart(pressPos_, 0);
        }
        if (dragging_) root.OnDrag(pos, 0);
    }
    // Also ends the press when the button is simply no longer held, so a release event that was
    // never seen cannot leave a drag stuck.
    if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
        if (dragging_) {
            root.OnDragEnd(pos, 0);
        } else {
            M()->pointerPosition = pos;
            root.OnClicked(0);
        }
        pressed_ = dragging_ = false;
    }
}

}  // namespace Mewlark::MapTool
