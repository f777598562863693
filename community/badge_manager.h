#pragma once
// The "new" dots of the lobby. BadgeManager keeps, per badge type, the items
// that were announced and whether each has been read, stores each type's list
// in a column of the player's "userdata" row ("BADGE_MISSION", ...), so that
// read state follows the account, and tells registered listeners when an
// item becomes new or read.
//
// Every operation that takes a type runs over each single type in the flag
// set, in the order MISSION, NOTICE, EVENT, DONATE. A type whose list has not
// been read yet is not loaded: it answers no badge and stores nothing, so an
// unread list is never written over the stored one.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/json.h"

namespace Mewlark {

enum class BadgeType : int {
    NONE = 0,
    MISSION = 2,
    NOTICE = 4,
    EVENT = 8,
    DONATE = 16,
};
constexpr BadgeType operator|(BadgeType a, BadgeType b) {
    return static_cast<BadgeType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(BadgeType set, BadgeType t) { return (static_cast<int>(set) & static_cast<int>(t)) != 0; }

struct BadgeInfo {
    std::string id;
    int isRead = 0;  // 0 unread, 1 read

    bool operator==(const BadgeInfo&) const = default;
};
void from_json(const platform::Json& j, BadgeInfo& b);
void to_json(platform::Json& j, const BadgeInfo& b);

class BadgeManager {
public:
    // Rescued cats per donation.
    static constexpr int MaxRescueCount = 25;

    using Listener = std::function<void(BadgeType type, const std::string& id, bool isNew)>;

    // Single types, in the order every operation visits them.
    static const std::vector<BadgeType>& SingleTypes();
    static const char* TypeName(BadgeType single);
    static std::string ColumnName(BadgeType single) { return std::string("BADGE_") + TypeName(single); }

    static inline std::map<BadgeType, std::vector<BadgeInfo>> badges;

    // Posts Load() to the session's post-login queue (once per process).
    static void RegisterAtStartup();

    // Reads the four lists from the player's row, then recomputes the
    // donation badge. A failed read of the row leaves every type unloaded.
    static void Load();
    static void Save(BadgeType type);
    // `owner` identifies the listener for Detach.
    static void Attach(BadgeType type, const void* owner, Listener listener);
    static void Detach(BadgeType type, const void* owner);
    // An unread item of the types, with this id (any id when empty).
    static bool IsBadgeEnable(BadgeType type, const std::string& id = {});
    static void NewBadge(BadgeType type, const std::string& id);
    static void ReadBadge(BadgeType type, const std::string& id);
    // Announces the donation item when a donation is possible.
    static void ReCalcDonateBadge();
    // After an account switch: reloads and tells every listener the new state.
    static void ClearCacheWithBroadcasting();

    static bool IsLoaded(BadgeType single) { return badges.count(single) != 0; }

    // Engine resets (tests) forget the lists and listeners.
    static void HookReset();

private:
    struct Entry {
        const void* owner;
        Listener fn;
        bool live = true;  // false: detached while listeners were being told
    };
    static inline std::map<BadgeType, std::vector<Entry>> onChangedBadge;
    // Listeners are told in place, without a copy of the list (the donation
    // badge is announced every lobby frame): while any are being told, new
    // ones wait in `attached_` (where they stay put: a deque) and detached
    // ones are only marked, so no list moves under a loop; both settle when
    // the telling ends. A notice raised meanwhile tells the waiting ones too.
    static inline int notifying_ = 0;
    static inline std::deque<std::pair<BadgeType, Entry>> attached_;
    static void Notify(BadgeType single, const std::string& id, bool isNew);
    static void Settle();
};

}  // namespace Mewlark
