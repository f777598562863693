#include "community/badge_manager.h"

#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "playerdata/backend_user_tables.h"
#include "playerdata/date_time.h"
#include "playerdata/player_data.h"

namespace Mewlark {
using platform::Json;

void from_json(const Json& j, BadgeInfo& b) {
    BadgeInfo r;
    if (!j.is_object()) throw Json::type_error::create(302, "a badge is not an object", &j);
    r.id = j.at("id").get<std::string>();
    r.isRead = j.value("isRead", 0);
    b = std::move(r);
}

void to_json(Json& j, const BadgeInfo& b) { j = Json{{"id", b.id}, {"isRead", b.isRead}}; }

const std::vector<BadgeType>& BadgeManager::SingleTypes() {
    static const std::vector<BadgeType> all = {BadgeType::MISSION, BadgeType::NOTICE, BadgeType::EVENT,
                                               BadgeType::DONATE};
    return all;
}

const char* BadgeManager::TypeName(BadgeType single) {
    switch (single) {
        case BadgeType::MISSION: return "MISSION";
        case BadgeType::NOTICE: return "NOTICE";
        case BadgeType::EVENT: return "EVENT";
        case BadgeType::DONATE: return "DONATE";
        default: return "NONE";
    }
}

void BadgeManager::HookReset() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    platform::Engine::Get().onReset.Subscribe([] {
        badges.clear();
        onChangedBadge.clear();
    });
}

void BadgeManager::RegisterAtStartup() {
    Quillon::BackendServerBehaviour::PostInitEnqueue([] { Load(); });
}

void BadgeManager::Load() {
    HookReset();
    std::optional<Json> row = Quillon::BackendUserTables::GetMyData();
    if (!row) {
        platform::Log::Warning("badges: the player's row could not be read; badges stay unloaded");
        return;
    }
    for (BadgeType t : SingleTypes()) {
        badges[t] = Quillon::BackendUserTables::ConvertData<std::vector<BadgeInfo>>(
            *row, Quillon::BackendUserTables::TABLE_NAME_USERDATA, ColumnName(t), {});
    }
    ReCalcDonateBadge();
}

void BadgeManager::Save(BadgeType type) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        auto it = badges.find(t);
        if (it == badges.end()) continue;
        Quillon::BackendUserTables::UpdateMyDataEnqueue(ColumnName(t), Json(it->second));
    }
}

void BadgeManager::Attach(BadgeType type, const void* owner, Listener listener) {
    HookReset();
    for (BadgeType t : SingleTypes())
        if (HasFlag(type, t)) onChangedBadge[t].push_back({owner, listener});
}

void BadgeManager::Detach(BadgeType type, const void* owner) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        auto it = onChangedBadge.find(t);
        if (it == onChangedBadge.end()) continue;
        std::erase_if(it->second, [owner](const Entry& e) { return e.owner == owner; });
    }
}

void BadgeManager::Notify(BadgeType single, const std::string& id, bool isNew) {
    auto it = onChangedBadge.find(single);
    if (it == onChangedBadge.end()) return;
    // A copy: listeners may attach or detach while they are told.
    std::vector<Entry> listeners = it->second;
    for (const Entry& e : listeners) {
        auto now = onChangedBadge.find(single);
        if (now == onChangedBadge.end()) return;
        bool stillThere = std::any_of(now->second.begin(), now->second.end(),
                                      [&](const Entry& x) { return x.owner == e.owner; });
        if (stillThere && e.fn) e.fn(single, id, isNew);
    }
}

bool BadgeManager::IsBadgeEnable(BadgeType type, const std::string& id) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        auto it = badges.find(t);
        if (it == badges.end()) return false;
        for (const BadgeInfo& b : it->second)
            if (b.isRead == 0 && (id.empty() || b.id == id)) return true;
    }
    return false;
}

void BadgeManager::NewBadge(BadgeType type, const std::string& id) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        auto it = badges.find(t);
        if (it != badges.end()) {
            auto& list = it->second;
            auto found = std::find_if(list.begin(), list.end(), [&](const BadgeInfo& b) { return b.id == id; });
            if (found == list.end()) {
                list.push_back({id, 0});
                Save(t);
            } else if (t == BadgeType::DONATE && !list.empty() && list.front().isRead != 0) {
                list.front().isRead = 0;
                Save(t);
            }
        }
        Notify(t, id, true);
    }
}

void BadgeManager::ReadBadge(BadgeType type, const std::string& id) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        auto it = badges.find(t);
        if (it == badges.end()) continue;
        auto& list = it->second;
        if (t == BadgeType::DONATE) {
            if (!list.empty()) {
                list.front().isRead = 1;
                Save(t);
            }
            Notify(t, id, false);
            continue;
        }
        auto found = std::find_if(list.begin(), list.end(), [&](const BadgeInfo& b) { return b.id == id; });
        // Never announced, or read already: nothing to store or tell.
        if (found == list.end() || found->isRead != 0) continue;
        found->isRead = 1;
        Save(t);
        Notify(t, id, false);
    }
}

void BadgeManager::ReCalcDonateBadge() {
    HookReset();
    if (!IsLoaded(BadgeType::DONATE)) return;
    if (PlayerData::CatRescueCount() - PlayerData::CatRescueGetRewardCount() < MaxRescueCount) return;
    if (DateTime::Now() < PlayerData::NextDonateTime()) return;
    NewBadge(BadgeType::DONATE, "");
}

void BadgeManager::ClearCacheWithBroadcasting() {
    HookReset();
    badges.clear();
    Load();
    for (BadgeType t : SingleTypes()) {
        auto l = onChangedBadge.find(t);
        if (l == onChangedBadge.end() || l->second.empty()) continue;
        auto it = badges.find(t);
        if (it == badges.end()) continue;
        std::vector<BadgeInfo> items = it->second;
        for (const BadgeInfo& b : items) Notify(t, b.id, b.isRead == 0);
    }
}

}  // namespace Mewlark
