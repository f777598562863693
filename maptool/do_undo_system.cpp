/*
 * Moves shared action pointers between two stacks: Undo and Redo each pop one, pass it to their
 * event and push it on the other stack. The stacks are static, so the whole program shares one
 * history, and no lock guards them.
 */
#include "maptool/do_undo_system.h"

#include <utility>

namespace Mewlark {

std::vector<DoUndoSystem::ActionPtr>& DoUndoSystem::doStack() {
    static std::vector<ActionPtr> s;
    return s;
}

std::vector<DoUndoSystem::ActionPtr>& DoUndoSystem::undoStack() {
    static std::vector<ActionPtr> s;
    return s;
}

void DoUndoSystem::AddStack(ActionPtr action) {
    if (!action) return;
    doStack().push_back(std::move(action));
    undoStack().clear();
    // With maxDepth 3 and 4 entries, the first 4 - 3 = 1 is erased from the front.
    if (maxDepth > 0 && doStack().size() > maxDepth)
        doStack().erase(doStack().begin(), doStack().begin() + static_cast<long>(doStack().size() - maxDepth));
}

DoUndoSystem::ActionPtr DoUndoSystem::Top() { return doStack().empty() ? nullptr : doStack().back(); }

void DoUndoSystem::Undo() {
    if (doStack().empty()) return;
    ActionPtr a = doStack().back();
    doStack().pop_back();
    onUndo.Invoke(a);
    undoStack().push_back(std::move(a));
}

void DoUndoSystem::Redo() {
    if (undoStack().empty()) return;
    ActionPtr a = undoStack().back();
    undoStack().pop_back();
    onRedo.Invoke(a);
    doStack().push_back(std::move(a));
}

void DoUndoSystem::ClearStack() {
    doStack().clear();
    undoStack().clear();
}

}  // namespace Mewlark
