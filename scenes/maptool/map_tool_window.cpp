/*
 * Draws the map editor's window anew on each frame with Dear ImGui and turns clicks into calls on
 * the manager, the editor and the panel objects, which hold the real state. RunMapToolWindow
 * publishes the scene in a file-level pointer, subscribes the setup and draw callbacks and then
 * blocks in the window loop. Draw measures the toolbar and the layer lists as it goes, because the
 * panels below them start where they end. It finishes by passing ImGui's keyboard and mouse claims
 * to the editor and the camera controller. Close requests take a separate path: an SDL filter
 * raises a flag, and the per-frame callback hands it to the editor.
 */
#include "scenes/maptool/map_tool_window.h"

// [SECTION] window hooks
// [SECTION] toolbar and status
// [SECTION] maps and next maps
// [SECTION] layers
// [SECTION] selection
// [SECTION] issues, dialog, selection box

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "maptool/map_tool_camera_controller.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/screen.h"
#include "platform/render_gl/window.h"

namespace Mewlark::MapTool {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// Valid only while RunMapToolWindow is running. M, P and E dereference it unchecked, so they may
// be called only behind the null check in Draw.
MapToolScene* g_scene = nullptr;
// Raised by CloseFilter and lowered by the per-frame callback, so the filter itself never calls
// into the editor.
bool g_closeAsked = false;
// Edit buffer of the File field, holding at most 1023 bytes plus the terminator. Open, Save and
// New all take their path from here.
char g_fileField[1024] = "";
char g_legacyMaps[1024] = "";
char g_legacyFish[1024] = "";
// The editor's path as last copied into the field. Comparing against it lets half-typed text
// survive until the editor itself changes file.
std::string g_lastFilePath;

const ImVec4 kAccent(0.30f, 0.78f, 0.72f, 1.f);
const ImVec4 kDim(0.62f, 0.64f, 0.70f, 1.f);

// SDL drops an event when its filter returns 0 and queues it when the filter returns 1, so a close
// request never reaches the window loop as an event.
int CloseFilter(void*, SDL_Event* e) {
    if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE)) {
        g_closeAsked = true;
        return 0;  // the editor decides (it may ask about unsaved edits)
    }
    return 1;
}

void Style() {
    ImGuiStyle& s = ImGui::GetStyle();
    // Fills the whole colour table, so it has to run before the single colours below are replaced.
    ImGui::StyleColorsDark(&s);
    s.WindowRounding = 6;
    s.FrameRounding = 4;
    s.GrabRounding = 4;
    s.WindowBorderSize = 1;
    s.FramePadding = ImVec2(7, 4);
    s.ItemSpacing = ImVec2(6, 5);
    s.WindowPadding = ImVec2(9, 8);
    ImVec4* c = s.Colors;
    c[ImGuiCol_WindowBg] = ImVec4(0.13f, 0.14f, 0.17f, 0.94f);
    c[ImGuiCol_TitleBg] = ImVec4(0.17f, 0.19f, 0.23f, 1.f);
    c[ImGuiCol_TitleBgActive] = ImVec4(0.20f, 0.30f, 0.34f, 1.f);
    c[ImGuiCol_Button] = ImVec4(0.24f, 0.27f, 0.33f, 1.f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.28f, 0.48f, 0.50f, 1.f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.30f, 0.62f, 0.60f, 1.f);
    c[ImGuiCol_Header] = ImVec4(0.22f, 0.45f, 0.46f, 0.9f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.27f, 0.55f, 0.55f, 0.9f);
    c[ImGuiCol_FrameBg] = ImVec4(0.19f, 0.21f, 0.25f, 1.f);
    c[ImGuiCol_CheckMark] = kAccent;
}

MapToolManager& M() { return *g_scene->manager; }
MapToolPanels& P() { return *g_scene->panels; }
MapToolEditor& E() { return *g_scene->editor; }

// A fixed panel at (x, y) of the window, `w` wide.
bool BeginPanel(const char* title, float x, float y, float w, float h = 0) {
    // ImGui applies these two calls to the next Begin. ImGuiCond_Always repeats them each frame,
    // so panels follow a resize of the window.
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    // A height of 0 leaves that axis to the auto-resize flag below, while the width stays fixed at
    // w.
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    // ImGui wants one End for each Begin whatever Begin returns, so callers ignore the result and
    // always close the panel.
    return ImGui::Begin(title, nullptr,
                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                            ImGuiWindowFlags_NoSavedSettings | (h == 0 ? ImGuiWindowFlags_AlwaysAutoResize : 0));
}

void Hint(const char* text) {
    // Refers to the item submitted last, so Hint must directly follow its widget. The "%s" keeps
    // percent signs in the text literal.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

bool ModeButton(const char* label, bool on) {
    // The flag cannot change during the call, so push and pop stay paired, and the colour is
    // restored before the caller acts on the click.
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.22f, 0.55f, 0.53f, 1.f));
    bool clicked = ImGui::Button(label);
    if (on) ImGui::PopStyleColor();
    return clicked;
}

// ------------------------------------------------------------------------
// [SECTION] toolbar and status

float Toolbar(float width) {
    BeginPanel("##toolbar", 0, 0, width);
    // Copy the path only when the editor's own value has changed; copying it each frame would
    // overwrite what the user is typing.
    if (g_lastFilePath != E().filePath) {
        g_lastFilePath = E().filePath;
        std::snprintf(g_fileField, sizeof g_fileField, "%s", E().filePath.c_str());
    }
    ImGui::TextColored(kDim, "File");
    ImGui::SameLine();
    // Keeps 330 pixels of the row for the label and the buttons: a window 1280 wide gets a field
    // of 950.
    ImGui::SetNextItemWidth(width - 330);
    bool enter = ImGui::InputText("##file", g_fileField, sizeof g_fileField, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    // The button stands first in the condition on purpose. With enter first, short-circuiting
    // would skip drawing Open on the frame where Enter is pressed.
    if (ImGui::Button("Open") || enter) E().RequestOpen(g_fileField);
    ImGui::SameLine();
    if (ImGui::Button("Save")) E().SaveAs(g_fileField);
    Hint("Ctrl+S: save to the file in the field (a backup of the old file is kept)");
    ImGui::SameLine();
    // OpenPopup only marks the popup as open; BeginPopup draws it on each frame until it closes,
    // and both must use the same id.
    if (ImGui::Button("Recent")) ImGui::OpenPopup("recent");
    if (ImGui::BeginPopup("recent")) {
        // A local copy, so the loop below does not depend on the editor's list staying unchanged
        // while RequestOpen runs.
        std::vector<std::string> recent = E().files->RecentFiles();
        if (recent.empty()) ImGui::TextDisabled("no recent files");
        for (const std::string& r : recent)
            if (ImGui::Selectable(r.c_str())) E().RequestOpen(r);
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("New")) E().RequestNew(g_fileField);
    ImGui::SameLine();
    if (ImGui::Button("Import")) ImGui::OpenPopup("import");
    if (ImGui::BeginPopup("import")) {
        ImGui::TextUnformatted("Legacy text tables");
        ImGui::SetNextItemWidth(380);
        ImGui::InputText("map lines", g_legacyMaps, sizeof g_legacyMaps);
        ImGui::SetNextItemWidth(380);
        ImGui::InputText("fish lines", g_legacyFish, sizeof g_legacyFish);
        // Has the same label as the toolbar button, but the popup is its own window, so the ids
        // differ. Unlike a Selectable, a Button does not close its popup, hence the explicit call.
        if (ImGui::Button("Import")) {
            E().RequestImport(g_legacyMaps, g_legacyFish);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    using CT = MapToolManager::ControlType;
    using OT = MapToolManager::ObjType;
    ImGui::TextColored(kDim, "Mode");
    ImGui::SameLine();
    if (ModeButton("Select (V)", M().controlType == CT::Select)) M().ChangeControlType(CT::Select);
    ImGui::SameLine();
    if (ModeButton("Place (B)", M().controlType == CT::Deploy)) M().ChangeControlType(CT::Deploy);
    ImGui::SameLine();
    // ControlType::Save is the mode for marking continue tiles and has nothing to do with saving
    // the file.
    if (ModeButton("Continue (C)", M().controlType == CT::Save)) M().ChangeControlType(CT::Save);
    Hint("click a tile to mark or unmark it as a continue tile");
    ImGui::SameLine(0, 18);
    if (ModeButton("Tiles (T)", M().objType == OT::Tile)) M().ChangeObjType(OT::Tile);
    ImGui::SameLine();
    if (ModeButton("Fish (F)", M().objType == OT::Fish)) M().ChangeObjType(OT::Fish);
    ImGui::SameLine(0, 18);
    // The counts cross over: DoCount is what Undo can take back, while UndoCount further down is
    // what Redo can bring back.
    ImGui::BeginDisabled(DoUndoSystem::DoCount() == 0);
    if (ImGui::Button("Undo")) M().Undo();
    ImGui::EndDisabled();
    // ImGui does not report disabled items as hovered by default, so this tip appears only while
    // there is something to undo.
    Hint("Ctrl+Z");
    ImGui::SameLine();
    ImGui::BeginDisabled(DoUndoSystem::UndoCount() == 0);
    if (ImGui::Button("Redo")) M().Redo();
    ImGui::EndDisabled();
    Hint("Ctrl+Y or Ctrl+Shift+Z");

    ImGui::TextColored(kDim, "Test");
    ImGui::SameLine();
    if (ImGui::Button("Check (F5)")) {
        // Refresh before showing: IssuesPanel is drawn later in the same frame and then already
        // has the new results.
        P().issuesUI.Refresh();
        P().issuesUI.shown = true;
    }
    Hint("named ids present, every map passable");
    ImGui::SameLine();
    int seed = static_cast<int>(E().previewSeed);
    ImGui::SetNextItemWidth(90);
    // Negative input is clamped before the conversion to unsigned, so typing -5 stores 0 and not a
    // huge number.
    if (ImGui::InputInt("##seed", &seed)) E().previewSeed = static_cast<unsigned long long>(std::max(seed, 0));
    Hint("seed of the layer roll");
    ImGui::SameLine();
    if (ImGui::Button("Roll layers (F6)")) E().RollPreview();
    Hint("pick the trap and fish layers by weight, as the game does");
    ImGui::SameLine();
    if (ImGui::Button("Play map (F9)")) E().PlaySelectedMap();
    Hint("start the game on a copy of the document that begins with this map");
    // Must be read before End, while the toolbar is still ImGui's current window. Draw starts the
    // side panels below this height.
    float h = ImGui::GetWindowSize().y;
    ImGui::End();
    return h;
}

void StatusBar(float width, float height) {
    // Anchored to the lower edge: in a window 720 high the bar covers 690 to 720.
    ImGui::SetNextWindowPos(ImVec2(0, height - 30), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, 30), ImGuiCond_Always);
    ImGui::Begin("##status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    std::string name = E().filePath.empty() ? "(no file)" : std::filesystem::path(E().filePath).filename().string();
    ImGui::TextColored(E().Dirty() ? ImVec4(1, 0.75f, 0.35f, 1) : kAccent, "%s%s", name.c_str(),
                       E().Dirty() ? " *" : "");
    ImGui::SameLine(0, 16);
    // The trap layer is reported by its id but the fish layer by its index in the list; a negative
    // value of either reads "none".
    if (MapData* m = M().SelectedMap())
        ImGui::Text("map %d  |  %zu tiles  |  trap layer %s  |  fish layer %s", m->id, m->tileMapData.tileDataList.size(),
                    M().GetNowTrapLayerId() < 0 ? "none" : platform::Format("id {0}", M().GetNowTrapLayerId()).c_str(),
                    M().NowSelectedFishLayerIndex() < 0 ? "none"
                                                        : std::to_string(M().NowSelectedFishLayerIndex()).c_str());
    else
        ImGui::TextDisabled("no map");
    ImGui::SameLine(0, 16);
    ImGui::TextColored(kDim, "%s", E().statusText.c_str());
    ImGui::End();
    // What the pointer does in this mode.
    const char* help = "";
    switch (M().controlType) {
        case MapToolManager::ControlType::Select: help = "click: pick   drag: box   arrows: nudge   Del: delete"; break;
        case MapToolManager::ControlType::Deploy: help = "click or drag: place on the grid"; break;
        case MapToolManager::ControlType::Save: help = "click a tile: mark or unmark it as a continue tile"; break;
    }
    // The background list is drawn behind all ImGui windows, so panels cover the help text and it
    // takes no mouse input.
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    d->AddText(ImVec2(10, height - 52), IM_COL32(40, 44, 52, 200), help);
}

// ------------------------------------------------------------------------
// [SECTION] maps and next maps

void MapsPanel(float y) {
    MapListUI& list = P().mapListUI;
    // Opens the list once a document is loaded. The shown flag keeps this from repeating on each
    // frame.
    if (!list.shown && M().LoadedMapListData) list.Open();
    BeginPanel("Maps", 6, y, 196);
    // The number chooses the action in MapListUI::OnClicked: 1 delete, 2 add, 3 next maps, 4
    // clone, 5 and 6 the id arrows. Label and code must be changed together.
    if (ImGui::Button("+ Add")) list.OnClicked(2);
    Hint("Ctrl+M");
    ImGui::SameLine();
    if (ImGui::Button("Clone")) list.OnClicked(4);
    ImGui::SameLine();
    if (ImGui::Button("Delete")) list.OnClicked(1);
    ImGui::BeginChild("##maps", ImVec2(0, 200), true);
    // Id of the map last scrolled to. Without it the list would scroll back to the selected row on
    // each frame and the user could not scroll away.
    static int shownSelection = -2;
    for (size_t i = 0; i < list.slotList.size(); ++i) {
        const auto& s = list.slotList[i];
        if (ImGui::Selectable(s.idText.c_str(), s.selected)) list.OnSlotClicked(static_cast<int>(i));
        // Keep the chosen map in view when the choice changes from elsewhere (keys, undo, issues).
        if (s.selected && shownSelection != s.mapId) {
            ImGui::SetScrollHereY(0.5f);
            shownSelection = s.mapId;
        }
    }
    if (list.slotList.empty()) ImGui::TextDisabled("no maps");
    ImGui::EndChild();
    ImGui::TextColored(kDim, "Id");
    ImGui::SameLine();
    if (ImGui::ArrowButton("##idm", ImGuiDir_Left)) list.OnClicked(5);
    ImGui::SameLine();
    if (ImGui::ArrowButton("##idp", ImGuiDir_Right)) list.OnClicked(6);
    ImGui::SameLine();
    if (ImGui::Button("Next maps")) list.OnClicked(3);

    MapInfoUI& info = P().mapInfoUI;
    // The next-map section follows the selection: when another map is chosen while it is shown, it
    // reopens for that map.
    if (info.shown && M().SelectedMap() && info.targetMapId != M().NowSelectedMapId()) info.Open(M().NowSelectedMapId());
    if (info.shown && M().SelectedMap()) {
        ImGui::Separator();
        ImGui::TextColored(kAccent, "Next maps of %d", info.targetMapId);
        ImGui::TextDisabled("0: by distance");
        for (size_t i = 0; i < info.slotList.size(); ++i) {
            auto& s = info.slotList[i];
            // Each row uses the same "##mark" and "##v" labels, so the row index is needed to tell
            // their ids apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::RadioButton("##mark", s.selected)) info.OnSlotClicked(static_cast<int>(i));
            ImGui::SameLine();
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s", s.idText.c_str());
            ImGui::SetNextItemWidth(90);
            // The slot takes each keystroke, so idText is up to date when the commit below reads
            // it.
            if (ImGui::InputText("##v", buf, sizeof buf, ImGuiInputTextFlags_CharsDecimal)) s.idText = buf;
            // Commits once, when the field loses focus after a change: typing 123 updates the text
            // three times but calls OnEndEdit a single time.
            if (ImGui::IsItemDeactivatedAfterEdit()) info.OnEndEdit(static_cast<int>(i), s.idText);
            ImGui::PopID();
        }
        // These codes belong to MapInfoUI and differ from those of the map list: 0 closes, 1
        // removes, 2 adds.
        if (ImGui::Button("+##next")) info.OnClicked(2);
        ImGui::SameLine();
        if (ImGui::Button("-##next")) info.OnClicked(1);
        ImGui::SameLine();
        if (ImGui::Button("Close##next")) info.OnClicked(0);
    }
    ImGui::End();
}

// ------------------------------------------------------------------------
// [SECTION] layers

float LayerPanel(const char* title, LayerUI& ui, bool fish, float x, float y, float w) {
    // Same lazy opening as in the map list, with Init run before Open. One function serves both
    // panels; the fish flag picks the data, the buttons and their codes.
    if (!ui.mainShown && M().LoadedMapListData) {
        ui.Init();
        ui.Open();
    }
    BeginPanel(title, x, y, w);
    for (size_t i = 0; i < ui.slotList.size(); ++i) {
        const LayerSlot& s = ui.slotList[i];
        // Row i of the panel stands for entry i of the map's own layer list. The weight stays 0 if
        // no map is selected or the row lies past the end of that list.
        int weight = 0;
        if (MapData* m = M().SelectedMap()) {
            if (fish && i < m->fishMapDataList.size()) weight = m->fishMapDataList[i].genProbability;
            if (!fish && i < m->trapMapDataList.size()) weight = m->trapMapDataList[i].genProbability;
        }
        MapData* map = M().SelectedMap();
        std::string label = fish || !map || i >= map->trapMapDataList.size()
                                ? s.idxText
                                : platform::Format("{0}  (id {1})", s.idxText, map->trapMapDataList[i].id);
        // ImGui hides the text after "##" but uses it for the id, so rows with equal captions stay
        // separate.
        label += platform::Format("##{0}", i);
        // With w at 230 the row is 160 wide and the weight starts at 178, so the two do not
        // overlap. The click passes the slot's own idx, not the loop index.
        if (ImGui::Selectable(label.c_str(), s.selected, 0, ImVec2(w - 70, 0))) ui.OnSlotClicked(s.idx);
        ImGui::SameLine(w - 52);
        ImGui::TextColored(kDim, "w %d", weight);
    }
    if (ui.slotList.empty()) ImGui::TextDisabled("none");
    if (ImGui::Button(fish ? "+ Add##f" : "+ Add##t")) ui.OnClicked(0);
    if (fish) {
        ImGui::SameLine();
        if (ImGui::Button("Clone##f")) ui.OnClicked(1);
    }
    ImGui::SameLine();
    // Code 1 means clone for fish but delete for traps, and fish are deleted with 2. Add (0) and
    // the weight codes 3 and 4 are common to both.
    if (ImGui::Button(fish ? "Delete##f" : "Delete##t")) ui.OnClicked(fish ? 2 : 1);
    ImGui::TextColored(kDim, "Weight");
    ImGui::SameLine();
    if (ImGui::Button(fish ? "-##fw" : "-##tw")) ui.OnClicked(4);
    ImGui::SameLine();
    if (ImGui::Button(fish ? "+##fw" : "+##tw")) ui.OnClicked(3);
    // Draw adds this to its running y, so the next panel moves down as the list grows.
    float h = ImGui::GetWindowHeight();
    ImGui::End();
    return h;
}

// ------------------------------------------------------------------------
// [SECTION] selection

void SelectionPanel(float x, float y, float w) {
    MapObjInfoUI& info = P().objInfoUI;
    // Leaves before Begin, so there is no window to End.
    if (!info.shown) return;
    BeginPanel("Selection", x, y, w);
    ImGui::TextColored(kAccent, "%s", info.selectCountText.c_str());
    const std::string* texts[3] = {&info.xPosText, &info.yPosText, &info.zPosText};
    const char* axes[3] = {"X : ", "Y : ", "Z : "};
    for (int axis = 0; axis < 3; ++axis) {
        ImGui::PushID(axis);
        if (ImGui::Button("-")) info.MinusPos(axis);
        ImGui::SameLine();
        if (ImGui::Button("+")) info.AddPos(axis);
        ImGui::SameLine();
        // The value edits in place; mixed values read "[-]" until a value is typed for all.
        ImGui::TextUnformatted(axes[axis]);
        ImGui::SameLine();
        // Kept between frames for each axis: the number in the field, and whether the field was
        // active at the end of the previous frame.
        static float typed[3];
        static bool editing[3];
        float shown = 0;
        bool shared = info.SharedPos(axis, &shown);
        // Follow the selection only while the field is idle. During an edit this would replace the
        // typed number on each frame.
        if (!editing[axis]) typed[axis] = shared ? shown : 0.f;
        ImGui::SetNextItemWidth(80);
        // "[-]" has no conversion, so ImGui prints it as it stands. With objects at x 2 and x 5
        // the field reads "[-]" although typed holds 0.
        ImGui::InputFloat("##v", &typed[axis], 0, 0, shared || editing[axis] ? "%.1f" : "[-]");
        // Must come right after the input, since it asks about the last item.
        editing[axis] = ImGui::IsItemActive();
        // On the frame the field is left, typed still holds the entry, so it can be applied here
        // before the next frame reloads it from the selection.
        if (ImGui::IsItemDeactivatedAfterEdit()) info.SetPos(axis, typed[axis]);
        ImGui::PopID();
    }
    ImGui::SetNextItemWidth(w - 20);
    // The closed combo shows typeCaption; typeValue only decides which option is highlighted, and
    // a value outside the options highlights none.
    if (ImGui::BeginCombo("##type", info.typeCaption.c_str())) {
        for (size_t i = 0; i < info.typeOptions.size(); ++i)
            if (ImGui::Selectable(info.typeOptions[i].c_str(), static_cast<int>(i) == info.typeValue))
                info.OnValueChanged(static_cast<int>(i));
        ImGui::EndCombo();
    }
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.55f, 0.22f, 0.24f, 1.f));
    if (ImGui::Button("Delete (Del)")) info.OnDelete();
    ImGui::PopStyleColor();

    MapObjTrapListUI& traps = P().trapListUI;
    if (traps.shown) {
        ImGui::Separator();
        ImGui::TextColored(kAccent, "Traps on layer id %d", M().GetNowTrapLayerId());
        for (size_t i = 0; i < traps.slotList.size(); ++i) {
            const auto& s = traps.slotList[i];
            platform::Color c = s.markColor();
            // A nowSelection of 0 gives a grey swatch and other values the slot's own colour; only
            // 2 also highlights the name below.
            ImVec4 col = s.nowSelection == 0 ? ImVec4(0.3f, 0.32f, 0.36f, 1) : ImVec4(c.r, c.g, c.b, 1);
            ImGui::PushID(static_cast<int>(i));
            ImGui::ColorButton("##mark", col, ImGuiColorEditFlags_NoTooltip, ImVec2(14, 14));
            ImGui::SameLine();
            if (ImGui::Selectable(s.trapName.c_str(), s.nowSelection == 2)) traps.OnSlotClicked(static_cast<int>(i));
            ImGui::PopID();
        }
    }
    ImGui::End();
}

// ------------------------------------------------------------------------
// [SECTION] issues, dialog, selection box

void IssuesPanel(float x, float y, float w) {
    MapIssuesUI& issues = P().issuesUI;
    if (!issues.shown) return;
    bool open = true;
    // Grows by 22 pixels per issue up to 260: three issues give 162, and from eight on (272 before
    // the cap) the list scrolls.
    float hgt = std::min(260.f, 96.f + 22.f * static_cast<float>(issues.issues.size()));
    // Here y is the lower edge, so the panel grows upwards.
    ImGui::SetNextWindowPos(ImVec2(x, y - hgt), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(w, hgt), ImGuiCond_Always);
    // Passing &open adds the title bar's close button, which BeginPanel does not offer; ImGui sets
    // the flag to false when it is clicked.
    ImGui::Begin("Issues", &open, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    if (issues.issues.empty()) {
        ImGui::TextColored(kAccent, "No issues: all named ids present, every map passable.");
    } else {
        ImGui::TextColored(ImVec4(1, 0.7f, 0.4f, 1), "%zu issue(s); click one to go there", issues.issues.size());
    }
    for (size_t i = 0; i < issues.issues.size(); ++i) {
        const auto& is = issues.issues[i];
        // Map id 0 marks an issue of the whole document, and a negative row leaves the row out.
        // Map 12 with row 3 reads "map 12, row 3".
        std::string where = is.mapId == 0 ? "document" : platform::Format("map {0}", is.mapId);
        if (is.row >= 0) where += platform::Format(", row {0}", is.row);
        std::string label = where + "  " + is.message + platform::Format("##i{0}", i);
        if (ImGui::Selectable(label.c_str())) issues.Jump(static_cast<int>(i));
    }
    if (ImGui::Button("Check again")) issues.Refresh();
    ImGui::End();
    // Applied after End, because the window already begun must still be finished in this frame.
    if (!open) issues.shown = false;
}

void Dialog() {
    AskUI& ask = P().askUI;
    if (!ask.shown) return;
    ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 centres the box on the point whatever its size: halfway across and 42%
    // down, so at 420 in a view 1000 high.
    ImGui::SetNextWindowPos(ImVec2(vp->Size.x * 0.5f, vp->Size.y * 0.42f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.98f);
    ImGui::Begin("##ask", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::Dummy(ImVec2(300, 4));
    ImGui::TextUnformatted(ask.body.c_str());
    ImGui::Dummy(ImVec2(0, 8));
    // Left answers false, while right and centre answer true, so a dialog with just the centre
    // button counts as confirmed.
    if (ask.leftShown && ImGui::Button(ask.leftText.c_str(), ImVec2(140, 0))) ask.OnButtonClicked(false);
    if (ask.leftShown) ImGui::SameLine();
    if (ask.rightShown && ImGui::Button(ask.rightText.c_str(), ImVec2(140, 0))) ask.OnButtonClicked(true);
    if (ask.centerShown && ImGui::Button(ask.centerText.c_str(), ImVec2(140, 0))) ask.OnButtonClicked(true);
    // Only names the keys; the key presses are not read in this function.
    ImGui::TextDisabled("Return: %s   Esc: %s", ask.centerShown ? ask.centerText.c_str() : ask.rightText.c_str(),
                        ask.leftShown ? ask.leftText.c_str() : "close");
    ImGui::End();
}

void SelectionBox(float height) {
    const MapToolUI& root = P().root;
    if (!root.selectAreaShown) return;
    ImDrawList* d = ImGui::GetForegroundDrawList();
    // The area counts y from the bottom and ImGui from the top, so the flip also swaps the ends:
    // at height 600, y 100 to 250 becomes 350 to 500.
    ImVec2 a(root.selectAreaMin.x, height - root.selectAreaMax.y), b(root.selectAreaMax.x, height - root.selectAreaMin.y);
    d->AddRectFilled(a, b, IM_COL32(80, 220, 200, 40));
    d->AddRect(a, b, IM_COL32(80, 240, 220, 220), 0, 0, 1.5f);
}

void Draw() {
    if (!g_scene) return;
    ImGuiIO& io = ImGui::GetIO();
    float w = io.DisplaySize.x, h = io.DisplaySize.y;
    float top = Toolbar(w) + 6;
    MapsPanel(top);
    // The right column stacks: trap layers, fish layers, the selection (layers lists grow with the map).
    float y = top;
    // Each call returns its panel's height, so the order here is the stacking order: a trap panel
    // 180 high puts the fish panel 186 further down.
    y += LayerPanel("Trap layers", P().trapLayerUI, false, w - 236, y, 230) + 6;
    y += LayerPanel("Fish layers", P().fishLayerUI, true, w - 236, y, 230) + 6;
    SelectionPanel(w - 236, y, 230);
    // A lower edge at h - 58 keeps clear of the help text at h - 52 and the status bar below it.
    IssuesPanel(6, h - 58, w - 12);
    Dialog();
    SelectionBox(h);
    StatusBar(w, h);

    // What the editor must know of ImGui for the next frame.
    E().textInputActive = io.WantTextInput;
    MapToolCameraController::keysBlocked = io.WantTextInput;
    // ImGui claims the mouse when it is over a panel or dragging a widget; those clicks must not
    // reach the map.
    bool overWorld = !io.WantCaptureMouse;
    E().pointerOverWorld = overWorld;
    MapToolCameraController::pointerOverWorld = overWorld;
    // Added up rather than assigned, so wheel movement not yet consumed is kept. Over a panel the
    // wheel belongs to ImGui and is left out.
    if (overWorld) MapToolCameraController::pendingWheel += io.MouseWheel;
    // Delete must not remove objects while it is editing text or while a question is open. The
    // false turns off key repeat, so holding the key deletes once.
    if (!io.WantTextInput && !P().askUI.shown && ImGui::IsKeyPressed(ImGuiKey_Delete, false)) M().OnSelectDelete();
}

}  // namespace

// ------------------------------------------------------------------------
// [SECTION] window hooks

int RunMapToolWindow(MapToolScene& scene, platform::WindowOptions& options) {
    // Set before the loop starts, because Draw does nothing without it.
    g_scene = &scene;
    platform::Window::onImGuiSetup.Subscribe([] {
        ImGuiIO& io = ImGui::GetIO();
        // Stops ImGui from writing its layout file; the panels are placed by code on each frame
        // anyway.
        io.IniFilename = nullptr;
        Style();
        // With an error code, exists reports failure instead of throwing, so an unreadable path
        // ends in the warning below.
        std::error_code ec;
        if (std::filesystem::exists(kFont, ec)) {
            ImFontConfig cfg;
            // The Korean range holds thousands of glyphs; without horizontal oversampling the font
            // atlas stays much smaller.
            cfg.OversampleH = 1;
            io.Fonts->AddFontFromFileTTF(kFont, 16.f, &cfg, io.Fonts->GetGlyphRangesKorean());
        } else {
            platform::Log::Warning("mewlark-maptool: NanumGothic not found; Korean text shows as boxes");
        }
    });
    platform::Window::onImGuiDraw.Subscribe(Draw);
    // Captured by reference, which is valid because RunWindowed returns only after the loop has
    // ended.
    bool filterSet = false;
    int rc = platform::RunWindowed(options, [&scene, &filterSet] {
        // Once SDL runs: the close button is the editor's to answer.
        if (!filterSet) {
            SDL_SetEventFilter(CloseFilter, nullptr);
            filterSet = true;
        }
        if (g_closeAsked) {
            // Lowered before the call, so one press of the close button makes one request.
            g_closeAsked = false;
            scene.editor->RequestClose();
        }
        // Checked on each frame apart from the request, since the editor may first ask a question
        // and set quitNow many frames later.
        if (scene.editor->quitNow) platform::App::Quit();
    });
    // Draw stays subscribed after the loop, so the pointer to the caller's scene is cleared to
    // turn it into a no-op.
    g_scene = nullptr;
    return rc;
}

}  // namespace Mewlark::MapTool
