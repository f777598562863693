#pragma once
// The editor around the controller: the document's file (open, save, import,
// recent list), the autosave and the crash offer, closing with unsaved
// edits, the keyboard shortcuts and the routing of pointer input over the
// world view to the panel root. Headless: the window's ImGui layer only adds
// drawing, the wheel and the close button on top.
//
// Shortcuts (none while a text field has the keyboard):
//   Ctrl+S save            Ctrl+Z undo       Ctrl+Y, Ctrl+Shift+Z redo
//   Ctrl+M add a map       Ctrl+Left/Right previous / next map
//   V select mode          B place mode      C continue-tile mode
//   T edit tiles           F edit fish       N next maps of the map
//   Delete, Backspace      delete the selection (asks)
//   arrows                 nudge the selection in x (left/right) and z (up/down);
//                          with Shift, up/down nudge y
//   Escape                 clear the selection (in a dialog: No / close)
//   Return                 in a dialog: Yes / Ok
//   F5 check the document (issues)  F6 roll the layers (preview)  F9 play the map
//   W A S D Q E fly, right drag turn, middle drag pan, wheel zoom, 1-4 preset views
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maptool/map_tool_files.h"
#include "maptool/map_tool_preview.h"
#include "maptool/map_tool_ui.h"
#include "platform/core/game_object.h"

namespace Mewlark::MapTool {

class MapToolEditor : public platform::Component {
public:
    MapToolPanels* panels = nullptr;
    std::shared_ptr<MapToolFiles> files;
    std::string filePath;         // the file field: where Save writes
    std::string legacyMapPath, legacyFishPath;
    std::string statusText;       // the last thing the editor did or refused
    double autosaveInterval = 60; // real seconds
    // The window's ImGui layer sets these each frame.
    bool textInputActive = false;
    bool pointerOverWorld = true;
    // Set by Quit paths; the program ends its loop when true.
    bool quitNow = false;
    // The crash offer was made at start (for reports and tests).
    bool autosaveOffered = false;
    unsigned long long previewSeed = 1;
    std::string gameProgram;      // the game Play map starts; empty: the one beside this program
    PreviewRoll lastRoll;
    bool hasRoll = false;

    bool Open(const std::string& path);
    bool Save();
    bool SaveAs(const std::string& path);
    bool ImportLegacy(const std::string& mapPath, const std::string& fishPath);
    void NewDocument(const std::string& path);
    bool Dirty() const;
    // Asks first when there are unsaved edits.
    void RequestClose();
    // Open, New and Import as the toolbar runs them: with unsaved edits, they ask before dropping them.
    void RequestOpen(const std::string& path);
    void RequestNew(const std::string& path);
    void RequestImport(const std::string& mapPath, const std::string& fishPath);
    // Rolls the selected map's layers with previewSeed and shows them.
    bool RollPreview();
    // Writes a copy of the document with the selected map as map 1 and starts the game on it.
    bool PlaySelectedMap();
    void Autosave();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UnlessDirty(std::function<void()> action);
    void Shortcuts();
    void Pointer();
    std::vector<long> games_;  // game processes started by Play map, reaped when they end
    unsigned long long savedTag_ = 0;
    unsigned long long autosavedTag_ = 0;
    double nextAutosave_ = 0;
    bool pressed_ = false, dragging_ = false;
    platform::Vector2 pressPos_;
};

}  // namespace Mewlark::MapTool
