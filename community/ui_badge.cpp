/*
 * Keeps a dot's active state in step with the unread state that BadgeManager holds. Awake attaches
 * a listener and queues a first Refresh; later changes pass the filter in OnChangedBadge, and
 * Refresh then asks BadgeManager again instead of using the event's own flag. OnDestroy ends the
 * listening.
 */
#include "community/ui_badge.h"

#include <algorithm>

#include "online/backend_server_behaviour.h"

namespace Mewlark {

void UIBadge::Awake() {
    BadgeManager::Attach(badgeType, this, [this](BadgeType t, const std::string& id, bool isNew) {
        OnChangedBadge(t, id, isNew);
    });
    attached_ = true;
    if (badgeObject) badgeObject->SetActive(false);
    // The queued call may run after this badge is gone; the weak reference then yields null and
    // nothing happens.
    platform::Weak<UIBadge> self(this);
    Quillon::BackendServerBehaviour::PostInitEnqueue([self] {
        if (UIBadge* b = self.get()) b->Refresh();
    });
}

void UIBadge::OnDestroy() {
    if (attached_) BadgeManager::Detach(badgeType, this);
    attached_ = false;
}

void UIBadge::RemapReferences(const platform::Remapper& m) { m.Remap(badgeObject); }

void UIBadge::AddTargetID(const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Drops the ids held before. The dot itself follows at the next Refresh.
void UIBadge::SetTargetId(const std::string& id) { ids = {id}; }

void UIBadge::OnChangedBadge(BadgeType type, const std::string& id, bool) {
    if ((static_cast<int>(type) & static_cast<int>(badgeType)) == 0) return;
    if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) return;
    Refresh();
}

void UIBadge::Refresh() {
    bool on = false;
    if (!ids.empty()) {
        for (const std::string& x : ids)
            if (BadgeManager::IsBadgeEnable(badgeType, x)) {
                on = true;
                break;
            }
    } else {
        on = BadgeManager::IsBadgeEnable(badgeType);
    }
    if (badgeObject && badgeObject->activeSelf() != on) badgeObject->SetActive(on);
}

}  // namespace Mewlark
