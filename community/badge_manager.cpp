/*
 * Keeps the badge lists in memory, mirrors them to the player's row and tells listeners about
 * changes. Load fills `badges`; NewBadge and ReadBadge change a list, queue its column through
 * Save and then call Notify, so a listener that asks IsBadgeEnable sees the new state. The lists,
 * the listeners and the telling counter are static and shared by the whole process. Until Load has
 * read the row, changes reach the listeners at most, not the store.
 */
#include "community/badge_manager.h"

#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "playerdata/backend_user_tables.h"
#include "playerdata/date_time.h"
#include "playerdata/player_data.h"

namespace Mewlark {
using platform::Json;

// The item is built in a local first, so a throw on a non-object or a missing "id" leaves `b` as
// it was. A missing "isRead" counts as unread.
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

// The text ends up in the column name, so changing it would point the type at another column. A
// combined value such as NOTICE|EVENT matches no case and gives "NONE".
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
    // The flag keeps the subscription to one per process, although the operations call this on
    // entry. `notifying_` is left out of the reset because a Notify still running has its own
    // decrement to make.
    hooked = true;
    platform::Engine::Get().onReset.Subscribe([] {
        badges.clear();
        onChangedBadge.clear();
        attached_.clear();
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
    // Once the row is read, each type gets an entry, even an empty one; the entry is what IsLoaded
    // tests. The donation check comes last because it does nothing until DONATE has its entry.
    for (BadgeType t : SingleTypes()) {
        badges[t] = Quillon::BackendUserTables::ConvertData<std::vector<BadgeInfo>>(
            *row, Quillon::BackendUserTables::TABLE_NAME_USERDATA, ColumnName(t), {});
    }
    ReCalcDonateBadge();
}

void BadgeManager::Save(BadgeType type) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        // With type NOTICE|EVENT = 12, 12 & 4 and 12 & 8 are non-zero and pass, while MISSION (12
        // & 2 = 0) is skipped.
        if (!HasFlag(type, t)) continue;
        auto it = badges.find(t);
        if (it == badges.end()) continue;
        // The whole list of the type is written, not just the changed item.
        Quillon::BackendUserTables::UpdateMyDataEnqueue(ColumnName(t), Json(it->second));
    }
}

void BadgeManager::Attach(BadgeType type, const void* owner, Listener listener) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        // A set of several types stores one copy of the listener per type. Attaching the same
        // owner twice adds two entries, and one Detach removes both.
        if (notifying_ > 0) attached_.push_back({t, Entry{owner, listener}});
        else onChangedBadge[t].push_back({owner, listener});
    }
}

void BadgeManager::Detach(BadgeType type, const void* owner) {
    HookReset();
    for (BadgeType t : SingleTypes()) {
        if (!HasFlag(type, t)) continue;
        // An owner may attach and detach within one telling, so the waiting entries are searched
        // as well as the settled ones.
        for (auto& [pt, e] : attached_)
            if (pt == t && e.owner == owner) e.live = false;
        auto it = onChangedBadge.find(t);
        if (it == onChangedBadge.end()) continue;
        // Erasing here during a telling would shift the entries under Notify's index and could
        // destroy the function being called. The mark stops further calls, and Settle removes the
        // entry later.
        if (notifying_ > 0) {
            for (Entry& e : it->second)
                if (e.owner == owner) e.live = false;
        } else {
            std::erase_if(it->second, [owner](const Entry& e) { return e.owner == owner; });
        }
    }
}

void BadgeManager::Notify(BadgeType single, const std::string& id, bool isNew) {
    auto it = onChangedBadge.find(single);
    if (it == onChangedBadge.end()) return;
    // Those attached while this runs are told from the next notice on.
    const size_t count = it->second.size(), waiting = attached_.size();
    // A listener may raise another notice, which takes the counter to 2. The inner call brings it
    // back to 1 and leaves the lists alone; the outermost one reaches 0 and settles them.
    ++notifying_;
    for (size_t i = 0; i < count; ++i) {
        auto now = onChangedBadge.find(single);
        if (now == onChangedBadge.end() || i >= now->second.size()) break;  // cleared by a reset
        const Entry& e = now->second[i];
        if (e.live && e.fn) e.fn(single, id, isNew);
    }
    for (size_t i = 0; i < waiting && i < attached_.size(); ++i) {
        const auto& [t, e] = attached_[i];
        if (t == single && e.live && e.fn) e.fn(single, id, isNew);
    }
    if (--notifying_ == 0) Settle();
}

void BadgeManager::Settle() {
    // Dead entries go first, then the waiting ones still alive are appended in the order they
    // came. One that was attached and detached during the same telling is dropped here.
    for (auto& [t, list] : onChangedBadge) std::erase_if(list, [](const Entry& e) { return !e.live; });
    for (auto& [t, e] : attached_)
        if (e.live) onChangedBadge[t].push_back(std::move(e));
    attached_.clear();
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

// An unknown id is added as unread and saved. A known id keeps its read state, so announcing the
// same notice at the next login does not light its dot again. Listeners are told in both cases,
// and also when the list is not loaded.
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
        // For DONATE the front item is marked whatever `id` says, and listeners are told even if
        // it was read before.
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
    // With 60 cats rescued and 25 already used, 35 are left and the check passes; with 49 rescued,
    // 24 are left and it stops.
    if (PlayerData::CatRescueCount() - PlayerData::CatRescueGetRewardCount() < MaxRescueCount) return;
    if (DateTime::Now() < PlayerData::NextDonateTime()) return;
    NewBadge(BadgeType::DONATE, "");
}

void BadgeManager::ClearCacheWithBroadcasting() {
    HookReset();
    // Clearing before Load matters when the read fails: the former account's lists must not
    // remain.
    badges.clear();
    Load();
    for (BadgeType t : SingleTypes()) {
        auto l = onChangedBadge.find(t);
        if (l == onChangedBadge.end() || l->second.empty()) continue;
        auto it = badges.find(t);
        if (it == badges.end()) continue;
        // A listener may call NewBadge, which can grow the stored list and move its items, so the
        // loop runs over a copy.
        std::vector<BadgeInfo> items = it->second;
        for (const BadgeInfo& b : items) Notify(t, b.id, b.isRead == 0);
    }
}

}  // namespace Mewlark
