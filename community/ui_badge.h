#pragma once
// UIBadge: a "new" dot that shows itself while any item it watches is
// unread (any item of its types when it watches no id).
#include <string>
#include <vector>

#include "community/badge_manager.h"
#include "platform/core/game_object.h"

namespace Mewlark {

class UIBadge : public platform::Component {
public:
    UIBadge() = default;
    UIBadge(const UIBadge& o) : Component(o), badgeType(o.badgeType), ids(o.ids), badgeObject(o.badgeObject) {}

    BadgeType badgeType = BadgeType::NONE;
    std::vector<std::string> ids;
    platform::GameObject* badgeObject = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void AddTargetID(const std::string& id);
    void SetTargetId(const std::string& id);
    void OnChangedBadge(BadgeType type, const std::string& id, bool isNew);
    void Refresh();

    void RemapReferences(const platform::Remapper& m) override;

private:
    bool attached_ = false;
};

}  // namespace Mewlark
