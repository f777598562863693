/*
 * Serves the player's durable values by fixed key and gathers the steps that must treat those keys
 * as a group. Getters call GetValue, which tries the in-memory cache first; setters call SetValue
 * and, where a change event exists, raise it afterwards, so a listener that reads back gets the
 * new value. A value read before the server row was available is noted in unreadBase and compared
 * with the row later by SettleUnreadValues. The cache, unreadBase, mirroredKeys and the loaded
 * sets are shared static state, so account switches and engine resets have to empty them together.
 * PlayerData_IngamePreload holds a separate copy of the skill levels.
 */
#include "playerdata/player_data.h"

#include <algorithm>
#include <climits>

#include "platform/base/strings.h"
#include "platform/core/engine.h"

namespace Mewlark {

using GlobalData::SkillType;

// LoadList appends the default member 0 when the stored text lacks it: "3/5" loads as 3, 5, 0, and
// an empty text loads as just 0.
PlayerData::TemplateList<int> PlayerData::CharHaveList{"CharHaveList", &PlayerData::ParseIntPiece, {0}};
PlayerData::TemplateList<int> PlayerData::DecoHaveList{"DecoHaveList", &PlayerData::ParseIntPiece, {}};
std::array<PlayerData::TemplateList<int>, 10> PlayerData::CharDecoEquipList = [] {
    auto make = [](int i) {
        // The index is part of the stored key, so make(3) owns "CharDecoEquipList_3"; reordering
        // the array entries would attach sets to the wrong keys.
        return TemplateList<int>{platform::Format("{0}_{1}", "CharDecoEquipList", i), &PlayerData::ParseIntPiece, {}};
    };
    return std::array<TemplateList<int>, 10>{make(0), make(1), make(2), make(3), make(4),
                                             make(5), make(6), make(7), make(8), make(9)};
}();

// The range is checked before narrowing: "2147483648" is one above INT_MAX and gives nullopt, so
// LoadList logs it and leaves it out instead of storing a wrapped number.
std::optional<int> PlayerData::ParseIntPiece(const std::string& piece) {
    auto v = platform::ParseInt(piece);
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

// GetValue, SetValue and NextDonateTime call this before they touch the cache. The static flag
// makes later calls return at once, so the reset handler is subscribed a single time.
void PlayerData::HookReset() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    // GetValue gets here before it asks for the row, so the callback is in place before any key
    // can be served as unknown.
    Quillon::BackendUserTables::onMyDataRead = [](const platform::Json& row) { SettleUnreadValues(row); };
    platform::Engine::Get().onReset.Subscribe([] {
        changeValueFlag.clear();
        unreadBase.clear();
        mirroredKeys.clear();
        CharHaveList.Unload();
        DecoHaveList.Unload();
        for (auto& l : CharDecoEquipList) l.Unload();
        PlayerData_IngamePreload::playerUpgradeLev.clear();
    });
}

// Compares each key in unreadBase with the row now read. Example: FishCount was served as 2000 and
// the player went on to 2050. If the row holds 2000, the 2050 stays; if it holds 9000, the queued
// 2050 is dropped and 9000 goes to the cache, the mirror and the listeners.
void PlayerData::SettleUnreadValues(const platform::Json& row) {
    std::map<std::string, platform::Json> served;
    // The map is emptied before the loop because listeners raised below may call getters that add
    // entries; those land in the fresh map and wait for the next settling.
    served.swap(unreadBase);
    for (const auto& [key, base] : served) {
        // A row that is not an object is treated as holding no keys, so no value is replaced.
        auto it = row.is_object() ? row.find(key) : row.end();
        if (it == row.end() || it->is_null()) continue;  // nothing stored: what was written stands
        const platform::Json& stored = *it;
        // Numbers are also compared as floats, since a float widened to double rarely equals the
        // stored decimal: 0.1f becomes 0.10000000149, which differs from 0.1 until both are cast
        // back to float.
        bool same = stored == base || (stored.is_number() && base.is_number() &&
                                        static_cast<float>(stored.get<double>()) == static_cast<float>(base.get<double>()));
        if (same) continue;
        // Writes queued for this key were worked out from the wrong starting value, so they must
        // go before they can overwrite the stored one.
        size_t dropped = Quillon::BackendUserTables::DropQueued(Quillon::BackendUserTables::TABLE_NAME_USERDATA, key);
        platform::Log::Warning(platform::Format(
            "PlayerData: {0} could not be read and was played on as {1}; the stored {2} stands ({3} writes dropped)", key,
            base.dump(), stored.dump(), dropped));
        changeValueFlag[key] = stored;
        // The mirror, in the encoding a setter would use.
        using platform::Prefs;
        if (stored.is_boolean()) Prefs::SetInt(key, stored.get<bool>() ? 1 : 0);
        else if (stored.is_number_integer()) Prefs::SetInt(key, stored.get<int>());
        else if (stored.is_number()) Prefs::SetFloat(key, stored.get<float>());
        else if (stored.is_string()) Prefs::SetString(key, stored.get<std::string>());
        else if (stored.is_array()) Prefs::SetString(key, stored.dump());
        // A set played on the unread text loads again from the stored one.
        for (TemplateList<int>* list : {&CharHaveList, &DecoHaveList})
            if (list->prefID == key) list->Unload();
        for (auto& list : CharDecoEquipList)
            if (list.prefID == key) list.Unload();
        // Listeners (counters, rankings) see the stored value.
        if (stored.is_number()) {
            // Events come after the cache and mirror are updated, so a listener calling the getter
            // sees the same number it was handed. A new key with a change event needs its own
            // branch here.
            if (key == "FishCount") onChangeFishCount.Invoke(stored.get<int>());
            else if (key == "GoldFishCount") onChangeGoldFishCount.Invoke(stored.get<int>());
            else if (key == "MaxMoveRecord") onChangeMaxMoveRecord.Invoke(stored.get<float>());
            else if (key == "CatRescueCount") onCatRescueCount.Invoke(stored.get<int>());
            else if (key == "CatRescueGetRewardCount") onCatRescueGetRewardCount.Invoke(stored.get<int>());
            for (SkillType t : {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX, SkillType::FISH_BONUS})
                if (key == PlayerUpgradeKey(t)) onPlayerUpgradeLv.Invoke(t, stored.get<int>());
        }
    }
}

// Clearing unreadBase matters as much as the cache: values served to the previous account must not
// be settled against the next account's row.
void PlayerData::ClearCache() {
    changeValueFlag.clear();
    unreadBase.clear();
    CharHaveList.Unload();
    DecoHaveList.Unload();
    for (auto& l : CharDecoEquipList) l.Unload();

    // The terms flags are read after the cache is emptied, so they come from the local
    // preferences, and before the loop below deletes them there.
    bool service = TermsService(), privacy = TermsPrivacy(), ad = TermsAD(), nightAd = TermsNightAD();
    for (const std::string& key : MirrorKeys()) platform::Prefs::DeleteKey(key);
    // MirrorKeys reads this set, so it may be cleared only after the deletion. The four setters
    // that follow put their keys back in it and queue the flags for the userdata row.
    mirroredKeys.clear();
    SetTermsService(service);
    SetTermsPrivacy(privacy);
    SetTermsAD(ad);
    SetTermsNightAD(nightAd);
}

// The fixed table is needed because mirroredKeys knows just this process's writes; values mirrored
// in an earlier session would otherwise survive ClearCache. A new durable key belongs in this
// table.
std::vector<std::string> PlayerData::MirrorKeys() {
    std::vector<std::string> keys{"TermsService", "TermsPrivacy", "TermsAD", "TermsNightAD", "NowSelectedCharIdx",
                                  "MaxMoveRecord", "FishCount", "GoldFishCount", "CatRescueCount",
                                  "CatRescueGetRewardCount", "MissionGroupIDX", "MissionCompleted", "MissionRewardRecv",
                                  "Notice24HourNoShow", "Notice24HourNoShowCheckTime", "NextDonateTime", "NextRewardTime"};
    // The same four skills are listed in SettleUnreadValues and PreloadData; a new skill has to be
    // added in all three places.
    for (SkillType t : {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX, SkillType::FISH_BONUS})
        keys.push_back(PlayerUpgradeKey(t));
    keys.push_back(CharHaveList.prefID);
    keys.push_back(DecoHaveList.prefID);
    for (const auto& l : CharDecoEquipList) keys.push_back(l.prefID);
    for (const std::string& k : mirroredKeys)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    return keys;
}

// The last argument makes the read local: after the cache it goes to the preferences and never
// waits for the row. A flag not yet written reads false, and the read itself caches nothing.
bool PlayerData::TermsService() { return GetValue<bool>("TermsService", false, false, true); }
void PlayerData::SetTermsService(bool v) { SetValue<bool>("TermsService", v); }
bool PlayerData::TermsPrivacy() { return GetValue<bool>("TermsPrivacy", false, false, true); }
void PlayerData::SetTermsPrivacy(bool v) { SetValue<bool>("TermsPrivacy", v); }
bool PlayerData::TermsAD() { return GetValue<bool>("TermsAD", false, false, true); }
void PlayerData::SetTermsAD(bool v) { SetValue<bool>("TermsAD", v); }
bool PlayerData::TermsNightAD() { return GetValue<bool>("TermsNightAD", false, false, true); }
void PlayerData::SetTermsNightAD(bool v) { SetValue<bool>("TermsNightAD", v); }

int PlayerData::NowSelectedCharIdx() { return GetValue<int>("NowSelectedCharIdx", 0); }
void PlayerData::SetNowSelectedCharIdx(int v) { SetValue<int>("NowSelectedCharIdx", v); }

float PlayerData::MaxMoveRecord() { return GetValue<float>("MaxMoveRecord", 0.f); }
// Stores v even when it is below the present record; comparing the two is up to the caller.
void PlayerData::SetMaxMoveRecord(float v) {
    SetValue<float>("MaxMoveRecord", v);
    onChangeMaxMoveRecord.Invoke(v);
}

int PlayerData::FishCount() { return GetValue<int>("FishCount", 2000); }
// Takes the new total, not an amount to add, and does not clamp it: spending 30 of 2000 means
// passing 1970.
void PlayerData::SetFishCount(int v) {
    SetValue<int>("FishCount", v);
    onChangeFishCount.Invoke(v);
}

int PlayerData::GoldFishCount() { return GetValue<int>("GoldFishCount", 10); }
void PlayerData::SetGoldFishCount(int v) {
    SetValue<int>("GoldFishCount", v);
    onChangeGoldFishCount.Invoke(v);
}

int PlayerData::CatRescueCount() { return GetValue<int>("CatRescueCount", 0); }
void PlayerData::SetCatRescueCount(int v) {
    SetValue<int>("CatRescueCount", v);
    onCatRescueCount.Invoke(v);
}

int PlayerData::CatRescueGetRewardCount() {
    // Read every lobby frame (the donation badge): a key too long to be
    // made without the heap is made once.
    static const std::string kKey = "CatRescueGetRewardCount";
    return GetValue<int>(kKey, 0);
}
void PlayerData::SetCatRescueGetRewardCount(int v) {
    SetValue<int>("CatRescueGetRewardCount", v);
    onCatRescueGetRewardCount.Invoke(v);
}

int PlayerData::MissionGroupIDX() { return GetValue<int>("MissionGroupIDX", 0); }
void PlayerData::SetMissionGroupIDX(int v) { SetValue<int>("MissionGroupIDX", v); }

// Returns a copy, so a change is kept only when the whole list is passed back to
// SetMissionCompleted.
std::vector<int> PlayerData::MissionCompleted() { return GetValue<std::vector<int>>("MissionCompleted", {}); }
void PlayerData::SetMissionCompleted(const std::vector<int>& v) { SetValue<std::vector<int>>("MissionCompleted", v); }
std::vector<int> PlayerData::MissionRewardRecv() { return GetValue<std::vector<int>>("MissionRewardRecv", {}); }
void PlayerData::SetMissionRewardRecv(const std::vector<int>& v) { SetValue<std::vector<int>>("MissionRewardRecv", v); }

// The enum's number is part of the stored key (number 2 gives "PlayerUpgrade_2"), so renumbering
// SkillType would mix up saved levels.
std::string PlayerData::PlayerUpgradeKey(SkillType type) {
    return platform::Format("PlayerUpgrade_{0}", static_cast<int>(type));
}
int PlayerData::GetPlayerUpgradeLev(SkillType type) { return GetValue<int>(PlayerUpgradeKey(type), 0); }
void PlayerData::SetPlayerUpgradeLev(SkillType type, int value) {
    SetValue<int>(PlayerUpgradeKey(type), value);
    onPlayerUpgradeLv.Invoke(type, value);
}

bool PlayerData::Notice24HourNoShow() { return GetValue<int>("Notice24HourNoShow", 0) == 1; }
// Switching on also stamps the check time; switching off leaves the old stamp. Neither accessor
// looks at elapsed time, so the flag stays 1 until it is set again.
void PlayerData::SetNotice24HourNoShow(bool v) {
    SetValue<int>("Notice24HourNoShow", v ? 1 : 0);
    if (v) SetNotice24HourNoShowCheckTime(DateTime::Now());
}

// The default is passed as text and parsed like a stored value. Nullopt therefore means unreadable
// text, and the caller supplies the fallback.
std::optional<DateTime> PlayerData::ReadDateTime(const std::string& key, const DateTime& defaultValue) {
    std::string text = GetValue<std::string>(key, defaultValue.ToString());
    auto parsed = DateTime::Parse(text);
    if (!parsed) platform::Log::Error("PlayerData: " + key + " holds \"" + text + "\", which is not a date-time; the default is used");
    return parsed;
}

DateTime PlayerData::Notice24HourNoShowCheckTime() {
    // Taken once, so the default and the fallback are the same instant.
    DateTime now = DateTime::Now();
    return ReadDateTime("Notice24HourNoShowCheckTime", now).value_or(now);
}
void PlayerData::SetNotice24HourNoShowCheckTime(DateTime v) {
    SetValue<std::string>("Notice24HourNoShowCheckTime", v.ToString());
}

DateTime PlayerData::NextDonateTime() {
    // Read every lobby frame while a donation is possible (the donation
    // badge): a cached text is parsed where it is, without a copy.
    HookReset();
    static const std::string kKey = "NextDonateTime";
    // A cached text that does not parse falls through to ReadDateTime, which logs it and leads to
    // the minimum date.
    auto it = changeValueFlag.find(kKey);
    if (it != changeValueFlag.end() && it->second.is_string())
        if (auto d = DateTime::Parse(it->second.get_ref<const std::string&>())) return *d;
    return ReadDateTime(kKey, DateTime::MinValue()).value_or(DateTime::MinValue());
}
void PlayerData::SetNextDonateTime(DateTime v) { SetValue<std::string>("NextDonateTime", v.ToString()); }

// Kept as decimal text because LocalRead has no branch for 64-bit integers and would return 0 for
// one.
std::int64_t PlayerData::NextRewardTime() {
    std::string text = GetValue<std::string>("NextRewardTime", "0");
    auto v = platform::ParseInt(text);
    if (!v) {
        platform::Log::Error("PlayerData: NextRewardTime holds \"" + text + "\", which is not a whole number; 0 is used");
        return 0;
    }
    return *v;
}
void PlayerData::SetNextRewardTime(std::int64_t v) { SetValue<std::string>("NextRewardTime", std::to_string(v)); }

// ---- PlayerData_IngamePreload ----

void PlayerData_IngamePreload::PreloadData() {
    // Levels are copied here, so a level raised from 2 to 3 afterwards still reads 2 from this
    // class until the next preload.
    playerUpgradeLev.clear();
    for (SkillType t : {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX, SkillType::FISH_BONUS})
        playerUpgradeLev[t] = PlayerData::GetPlayerUpgradeLev(t);
}

int PlayerData_IngamePreload::GetPlayerUpgradeLev(SkillType type) {
    // Uses find because operator[] would insert a level 0 for a missing type and hide the error on
    // later calls.
    auto it = playerUpgradeLev.find(type);
    if (it == playerUpgradeLev.end()) {
        platform::Log::Error(platform::Format("PlayerData_IngamePreload: skill {0} was not preloaded", static_cast<int>(type)));
        return 0;
    }
    return it->second;
}

}  // namespace Mewlark
