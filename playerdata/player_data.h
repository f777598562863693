#pragma once
// The one store of durable player values. Each value has a fixed key, which
// is also its column in the player's "userdata" row. A value is read once
// (from the row, through the table layer) and then served from a per-process
// cache; a write goes to the cache, to the local preferences mirror and to
// the "userdata" update queue, and raises the value's change event.
//
// Keys (type, default; all server keys except the four terms flags, which are
// read from the local preferences but written like the others):
//   TermsService, TermsPrivacy, TermsAD, TermsNightAD   boolean, false (local read)
//   NowSelectedCharIdx int 0; MaxMoveRecord float 0; FishCount int 2000;
//   GoldFishCount int 10; CatRescueCount int 0; CatRescueGetRewardCount int 0;
//   MissionGroupIDX int 0; MissionCompleted, MissionRewardRecv integer arrays [];
//   PlayerUpgrade_1..4 int 0; Notice24HourNoShow int 1/0; Notice24HourNoShowCheckTime
//   date-time text (now); NextDonateTime date-time text (minimum); NextRewardTime
//   64-bit decimal text "0"; CharHaveList set text {0}; DecoHaveList set text;
//   CharDecoEquipList_0..9 set texts.
// Local mirror encodings: booleans as integers 1/0, integer arrays as JSON
// text, sets as their members joined with "/" (empty set: empty text).
//
// While the "userdata" row cannot be read, a server key reads from the local
// mirror (else its default) and nothing is cached: the value is unknown, and
// the row's writes are held by the table layer. When the row is read at
// last, each key that was served unknown is settled: if the stored value is
// the one the game played on, what was written since goes out; otherwise the
// stored value stands, the writes of that key are dropped (logged), and the
// cache, the mirror and the change event follow the stored value.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/core/event.h"
#include "platform/core/prefs.h"
#include "playerdata/backend_user_tables.h"
#include "playerdata/date_time.h"
#include "run/skill_type.h"

namespace Mewlark {

class PlayerData {
public:
    // A set of values kept under one key as text ("0/3/5").
    template <typename T>
    class TemplateList {
    public:
        using Parser = std::function<std::optional<T>(const std::string&)>;
        TemplateList(std::string name, Parser parser, std::vector<T> defaults = {})
            : prefID(std::move(name)), dataParser(std::move(parser)), defaultIdxList(std::move(defaults)) {}

        // Reads the stored text; a piece that does not parse is left out and
        // logged (naming the key). Then adds the default members.
        void LoadList();
        bool IsHave(const T& val);
        // Adds (to true) or removes the value, stores the set, raises onValueChanged(val).
        void SetTo(const T& val, bool to);
        int Count();
        // Forgets the loaded set; the next use loads it again.
        void Unload() { list.reset(); }
        bool IsLoaded() const { return list.has_value(); }
        const std::vector<T>& Members() {
            if (!list) LoadList();
            return *list;
        }

        std::string prefID;
        Parser dataParser;
        std::vector<T> defaultIdxList;
        std::optional<std::vector<T>> list;  // members in the order they were added
        platform::Event<T> onValueChanged;
    };

    static std::optional<int> ParseIntPiece(const std::string& piece);

    static inline std::map<std::string, platform::Json> changeValueFlag;
    // Server keys served while the row was unknown, with the value served first.
    static inline std::map<std::string, platform::Json> unreadBase;
    // Keys mirrored locally by SetValue in this process.
    static inline std::set<std::string> mirroredKeys;
    static TemplateList<int> CharHaveList;        // "CharHaveList", always holds cat 0
    static TemplateList<int> DecoHaveList;        // "DecoHaveList"
    static std::array<TemplateList<int>, 10> CharDecoEquipList;  // "CharDecoEquipList_0" .. _9

    static inline platform::Event<float> onChangeMaxMoveRecord;
    static inline platform::Event<int> onChangeFishCount;
    static inline platform::Event<int> onChangeGoldFishCount;
    static inline platform::Event<int> onCatRescueCount;
    static inline platform::Event<int> onCatRescueGetRewardCount;
    static inline platform::Event<GlobalData::SkillType, int> onPlayerUpgradeLv;

    // The generic read: the cache, else the "userdata" row (server keys), else
    // the local preferences. T is int, float, bool, std::string or std::vector<int>.
    template <typename T>
    static T GetValue(const std::string& key, const T& defaultValue, bool force = false, bool local = false);
    template <typename T>
    static void SetValue(const std::string& key, const T& value, bool local = false);
    // After an account switch: empties the cache and the loaded sets, deletes
    // the local mirror of the player's values (every key of the key table and
    // any other key written through SetValue) and keeps the four terms flags.
    // The device's own settings (PlayerSettings, the Apple user id, ...) stay.
    static void ClearCache();
    // The keys of the local player mirror, as ClearCache deletes them.
    static std::vector<std::string> MirrorKeys();

    static bool TermsService();
    static void SetTermsService(bool v);
    static bool TermsPrivacy();
    static void SetTermsPrivacy(bool v);
    static bool TermsAD();
    static void SetTermsAD(bool v);
    static bool TermsNightAD();
    static void SetTermsNightAD(bool v);

    static int NowSelectedCharIdx();
    static void SetNowSelectedCharIdx(int v);
    static float MaxMoveRecord();
    static void SetMaxMoveRecord(float v);
    static int FishCount();
    static void SetFishCount(int v);
    static int GoldFishCount();
    static void SetGoldFishCount(int v);
    static int CatRescueCount();
    static void SetCatRescueCount(int v);
    static int CatRescueGetRewardCount();
    static void SetCatRescueGetRewardCount(int v);
    static int MissionGroupIDX();
    static void SetMissionGroupIDX(int v);
    static std::vector<int> MissionCompleted();
    static void SetMissionCompleted(const std::vector<int>& v);
    static std::vector<int> MissionRewardRecv();
    static void SetMissionRewardRecv(const std::vector<int>& v);

    static int GetPlayerUpgradeLev(GlobalData::SkillType type);
    static void SetPlayerUpgradeLev(GlobalData::SkillType type, int value);
    static std::string PlayerUpgradeKey(GlobalData::SkillType type);

    static bool Notice24HourNoShow();
    static void SetNotice24HourNoShow(bool v);
    static DateTime Notice24HourNoShowCheckTime();
    static void SetNotice24HourNoShowCheckTime(DateTime v);
    static DateTime NextDonateTime();
    static void SetNextDonateTime(DateTime v);
    static std::int64_t NextRewardTime();
    static void SetNextRewardTime(std::int64_t v);

    // Engine resets (tests) empty the cache, the loaded sets and the run's
    // skill snapshot; the local preferences are the engine's to reset.
    static void HookReset();
    // The table layer read the row after it was unknown (see above).
    static void SettleUnreadValues(const platform::Json& row);

private:
    template <typename T>
    static T LocalRead(const std::string& key, const T& defaultValue);
    template <typename T>
    static void LocalWrite(const std::string& key, const T& value);
    static std::optional<DateTime> ReadDateTime(const std::string& key, const DateTime& defaultValue);
};

// ---- generic core ----

template <typename T>
T PlayerData::LocalRead(const std::string& key, const T& defaultValue) {
    using platform::Prefs;
    if constexpr (std::is_same_v<T, int>) {
        return Prefs::GetInt(key, defaultValue);
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
        std::string text = Prefs::GetString(key, platform::Json(defaultValue).dump());
        platform::Json j = platform::Json::parse(text, nullptr, false);
        std::vector<int> out;
        std::string why;
        if (j.is_discarded() || !Quillon::tables_detail::FromColumn(j, out, why)) {
            platform::Log::Error("PlayerData: local " + key + " is not an integer array; the default is used");
            return defaultValue;
        }
        return out;
    } else if constexpr (std::is_same_v<T, float>) {
        return Prefs::GetFloat(key, defaultValue);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Prefs::GetString(key, defaultValue);
    } else if constexpr (std::is_same_v<T, bool>) {
        return Prefs::GetInt(key, defaultValue ? 1 : 0) == 1;
    } else {
        return T{};
    }
}

template <typename T>
void PlayerData::LocalWrite(const std::string& key, const T& value) {
    using platform::Prefs;
    if constexpr (std::is_same_v<T, int>) {
        Prefs::SetInt(key, value);
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
        Prefs::SetString(key, platform::Json(value).dump());
    } else if constexpr (std::is_same_v<T, float>) {
        Prefs::SetFloat(key, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        Prefs::SetString(key, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        Prefs::SetInt(key, value ? 1 : 0);
    }
}

template <typename T>
T PlayerData::GetValue(const std::string& key, const T& defaultValue, bool force, bool local) {
    HookReset();
    if (!force) {
        auto it = changeValueFlag.find(key);
        if (it != changeValueFlag.end()) {
            T cached{};
            std::string why;
            if (Quillon::tables_detail::FromColumn(it->second, cached, why)) return cached;
        }
    }
    if (!local && !Quillon::BackendUserTables::EnsureMyRow()) {
        // Unknown: play on the local value, cache nothing, remember what was served.
        T v = LocalRead<T>(key, defaultValue);
        unreadBase.try_emplace(key, platform::Json(v));
        return v;
    }
    if (!local) {
        if constexpr (std::is_arithmetic_v<T>) {
            T v = Quillon::BackendUserTables::GetMyData<T>(key, defaultValue);
            changeValueFlag[key] = platform::Json(v);
            return v;
        } else {
            std::optional<T> v = Quillon::BackendUserTables::GetMyDataOrNull<T>(key, defaultValue);
            if (v) {
                changeValueFlag[key] = platform::Json(*v);
                return *v;
            }
        }
    }
    return LocalRead<T>(key, defaultValue);
}

template <typename T>
void PlayerData::SetValue(const std::string& key, const T& value, bool local) {
    HookReset();
    changeValueFlag[key] = platform::Json(value);
    LocalWrite<T>(key, value);
    mirroredKeys.insert(key);
    if (!local) Quillon::BackendUserTables::UpdateMyDataEnqueue(key, platform::Json(value));
}

// ---- TemplateList ----

template <typename T>
void PlayerData::TemplateList<T>::LoadList() {
    if (!list) list.emplace();
    list->clear();
    std::string text = PlayerData::GetValue<std::string>(prefID, "");
    if (!text.empty()) {
        size_t start = 0;
        while (true) {
            size_t pos = text.find('/', start);
            std::string piece = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
            std::optional<T> v = dataParser ? dataParser(piece) : std::nullopt;
            if (!v) {
                platform::Log::Error("PlayerData: " + prefID + " holds \"" + piece + "\", which is not a member; left out");
            } else if (std::find(list->begin(), list->end(), *v) == list->end()) {
                list->push_back(*v);
            }
            if (pos == std::string::npos) break;
            start = pos + 1;
        }
    }
    for (const T& d : defaultIdxList)
        if (std::find(list->begin(), list->end(), d) == list->end()) list->push_back(d);
}

template <typename T>
bool PlayerData::TemplateList<T>::IsHave(const T& val) {
    if (!list) LoadList();
    return std::find(list->begin(), list->end(), val) != list->end();
}

template <typename T>
int PlayerData::TemplateList<T>::Count() {
    if (!list) LoadList();
    return static_cast<int>(list->size());
}

template <typename T>
void PlayerData::TemplateList<T>::SetTo(const T& val, bool to) {
    if (!list) LoadList();
    auto it = std::find(list->begin(), list->end(), val);
    if (to && it == list->end()) list->push_back(val);
    if (!to && it != list->end()) list->erase(it);
    std::string text;
    for (const T& m : *list) {
        if (!text.empty()) text += "/";
        if constexpr (std::is_same_v<T, std::string>) {
            text += m;
        } else {
            text += std::to_string(m);
        }
    }
    PlayerData::SetValue<std::string>(prefID, text);
    onValueChanged.Invoke(val);
}

// The skill levels of one run, taken when the run is set up.
class PlayerData_IngamePreload {
public:
    static inline std::map<GlobalData::SkillType, int> playerUpgradeLev;
    static void PreloadData();
    // A type that was not preloaded is an error (logged) and reads 0.
    static int GetPlayerUpgradeLev(GlobalData::SkillType type);
};

}  // namespace Mewlark
