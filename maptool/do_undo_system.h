#pragma once
// The map tool's history of edits: two stacks of recorded actions. It changes
// nothing itself; undoing or redoing hands the action to the subscribers of
// onUndo / onRedo, who apply its beforeValue or afterValue to its target.
//
//   DoUndoSystem::AddStack(action);     // a new edit forgets what was undone
//   DoUndoSystem::Undo();               // onUndo(top of doStack)
//   DoUndoSystem::Redo();               // onRedo(top of undoStack)
#include <any>
#include <memory>
#include <vector>

#include "platform/core/event.h"

namespace Mewlark {

class DoUndoSystem {
public:
    enum class ActionTargetType { Single = 0, Multi = 1 };
    // What an action did; the map tool records every kind of edit it makes.
    enum class ActionType {
        MoveTile = 0,
        DeleteTile = 1,
        PlaceTile,
        RetypeTile,
        ContinueTile,
        TrapKind,
        PlaceFish,
        MoveFish,
        DeleteFish,
        TrapLayer,
        FishLayer,
        NextMaps,
        AddMap,
        CloneMap,
        DeleteMap,
        RenumberMap,
        Import,
    };

    struct Action {
        ActionTargetType actionTargetType = ActionTargetType::Single;
        ActionType actionType = ActionType::MoveTile;
        std::any target;
        std::any beforeValue;
        std::any afterValue;
        // Actions with the same non-zero key that follow each other may be
        // merged by the recorder (a run of nudges of one selection).
        unsigned long long mergeKey = 0;
    };
    using ActionPtr = std::shared_ptr<Action>;

    static inline platform::Event<const ActionPtr&> onUndo;
    static inline platform::Event<const ActionPtr&> onRedo;

    // Most actions kept on doStack (0: no limit); beyond it the oldest is forgotten.
    static inline size_t maxDepth = 0;

    static void AddStack(ActionPtr action);
    // The action that Undo would hand out next, or null.
    static ActionPtr Top();
    static void Undo();
    static void Redo();
    static void ClearStack();

    static size_t DoCount() { return doStack().size(); }
    static size_t UndoCount() { return undoStack().size(); }

private:
    static std::vector<ActionPtr>& doStack();
    static std::vector<ActionPtr>& undoStack();
};

}  // namespace Mewlark
