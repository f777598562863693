// The editor's keys and its routing of the pointer, fed through the input
// layer as a keyboard and a mouse would.
#include "map_tool_fixture.h"
#include "platform/input/input.h"

namespace Mewlark::MapTool::Testing {
namespace {

using platform::Input;
using platform::KeyCode;
using CT = MapToolManager::ControlType;
using OT = MapToolManager::ObjType;

// Feeds raw key, pointer and button events to the input layer and lets the engine run frames, so
// the editor's own handling turns them into edits. The helpers spend a frame on each change,
// because a press and its release must be seen in separate frames to count as a key stroke, a
// click or a drag. SetUp loads maps 1 and 3, and the tests then read mode, selection and records
// from the manager.
struct Shortcuts : MapToolFixture {
    void SetUp() override {
        MapToolFixture::SetUp();
        MapListData d;
        d.mapDataList[1] = Road(1, 4);
        d.mapDataList[3] = Road(3, 2);
        Load(d);
        h.Frame();
    }
    void Press(KeyCode key, std::vector<KeyCode> mods = {}) {
        // Modifiers go down before the key and come up after it, so they are held in the frame
        // that sees the key pressed. The last frame lets the release register before the next
        // stroke.
        for (KeyCode m : mods) Input::FeedKey(m, true);
        Input::FeedKey(key, true);
        h.Frame();
        Input::FeedKey(key, false);
        for (KeyCode m : mods) Input::FeedKey(m, false);
        h.Frame();
    }
    void PointerTo(platform::Vector2 p) {
        Input::FeedPointer(p);
        h.Frame();
    }
    void Button(bool down) {
        Input::FeedMouseButton(0, down);
        h.Frame();
    }
};

TEST_F(Shortcuts, ModeAndKindKeys) {
    struct Case {
        KeyCode key;
        CT mode;
        OT kind;
    };
    // The cases share one scene, so each starts from what the one before left: T, for instance,
    // has to turn the kind from Fish back to Tile.
    const Case cases[] = {
        {KeyCode::B, CT::Deploy, OT::Tile}, {KeyCode::F, CT::Deploy, OT::Fish}, {KeyCode::C, CT::Save, OT::Fish},
        {KeyCode::T, CT::Save, OT::Tile},   {KeyCode::V, CT::Select, OT::Tile},
    };
    for (const Case& c : cases) {
        Press(c.key);
        EXPECT_EQ(M().controlType, c.mode) << Input::KeyName(c.key);
        EXPECT_EQ(M().objType, c.kind) << Input::KeyName(c.key);
    }
    // A text field with the keyboard: the letters are text, not modes.
    scene.editor->textInputActive = true;
    Press(KeyCode::B);
    // V left the editor in Select, so a B that got through would show as Deploy.
    EXPECT_EQ(M().controlType, CT::Select);
    scene.editor->textInputActive = false;
}

TEST_F(Shortcuts, ArrowsNudgeDeleteAsksAndCtrlKeysUndoRedoAndSwitchMaps) {
    // A click picks the tile under the pointer.
    PointerTo(OverCell(0, 2));
    Button(true);
    Button(false);
    // Road stores three lanes per row, so lane 0 of row 2 is record (2 - 1) * 3 + 1 = 4.
    ASSERT_EQ(M().SelectedRecordIndices(), (std::vector<int>{4}));
    struct Case {
        KeyCode key;
        bool shift;
        platform::Vector3Int at;
    };
    // The positions add up from {0, 1, 2}: each case starts where the last one ended. Shift makes
    // the up arrow raise y instead of z.
    for (const Case& c : {Case{KeyCode::RightArrow, false, {1, 1, 2}}, Case{KeyCode::UpArrow, false, {1, 1, 3}},
                          Case{KeyCode::UpArrow, true, {1, 2, 3}}, Case{KeyCode::LeftArrow, false, {0, 2, 3}},
                          Case{KeyCode::DownArrow, false, {0, 2, 2}}}) {
        if (c.shift) Press(c.key, {KeyCode::LeftShift});
        else Press(c.key);
        EXPECT_EQ(Tiles()[4].posVec3, c.at) << Input::KeyName(c.key) << (c.shift ? " with Shift" : "");
    }
    // The run of nudges is one step, whatever the axes.
    Press(KeyCode::Z, {KeyCode::LeftControl});
    // One undo takes back all five nudges, and Ctrl+Shift+Z then redoes them together.
    EXPECT_EQ(Tiles()[4].posVec3, (platform::Vector3Int{0, 1, 2}));
    Press(KeyCode::Z, {KeyCode::LeftControl, KeyCode::LeftShift});
    EXPECT_EQ(Tiles()[4].posVec3, (platform::Vector3Int{0, 2, 2}));
    Press(KeyCode::Z, {KeyCode::LeftControl});
    Press(KeyCode::Y, {KeyCode::LeftControl});
    EXPECT_EQ(Tiles()[4].posVec3, (platform::Vector3Int{0, 2, 2}));
    // Another selection's nudges are a step of their own.
    M().SelectRecords({5});
    Press(KeyCode::UpArrow);
    Press(KeyCode::Z, {KeyCode::LeftControl});
    EXPECT_EQ(Tiles()[5].posVec3, (platform::Vector3Int{1, 1, 2}));
    EXPECT_EQ(Tiles()[4].posVec3, (platform::Vector3Int{0, 2, 2}));

    Press(KeyCode::Backspace);
    ASSERT_TRUE(P().askUI.shown);
    Press(KeyCode::Escape);  // No
    EXPECT_FALSE(P().askUI.shown);
    // Four rows of three lanes make 12 tiles; Escape must keep them all.
    EXPECT_EQ(Tiles().size(), 12u);
    Press(KeyCode::Backspace);
    Press(KeyCode::Return);  // Yes
    EXPECT_EQ(Tiles().size(), 11u);

    Press(KeyCode::RightArrow, {KeyCode::LeftControl});
    EXPECT_EQ(M().NowSelectedMapId(), 3);
    Press(KeyCode::RightArrow, {KeyCode::LeftControl});
    EXPECT_EQ(M().NowSelectedMapId(), 1) << "past the last map: the first";
    Press(KeyCode::LeftArrow, {KeyCode::LeftControl});
    EXPECT_EQ(M().NowSelectedMapId(), 3);
    Press(KeyCode::M, {KeyCode::LeftControl});
    // The highest id is 3, so the new map is 4.
    EXPECT_EQ(M().LoadedMapListData->mapDataList.count(4), 1u);
}

TEST_F(Shortcuts, ADragOverTheWorldDrawsABoxAndOverAPanelDoesNothing) {
    // From before lane -1 and row 1 to past lane 1 and row 2 (cell centres at twice their numbers).
    PointerTo(Over(-3, 1));
    Button(true);
    PointerTo(Over(0, 3));
    PointerTo(Over(3, 5));
    EXPECT_TRUE(P().root.selectAreaShown);
    Button(false);
    EXPECT_FALSE(P().root.selectAreaShown);
    EXPECT_EQ(M().SelectedRecordIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    M().ClearSelection();
    M().ChangeControlType(CT::Deploy);
    scene.editor->pointerOverWorld = false;  // a panel under the pointer
    PointerTo(OverCell(3, 8));
    Button(true);
    Button(false);
    scene.editor->pointerOverWorld = true;
    // The same click places a tile once the pointer counts as over the world, which shows that the
    // cell was free and the panel alone held it back.
    EXPECT_EQ(Tiles().size(), 12u);
    PointerTo(OverCell(3, 8));
    Button(true);
    Button(false);
    EXPECT_EQ(Tiles().size(), 13u);
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
