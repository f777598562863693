#pragma once
// The per-user table layer of the server session: typed reads of the
// player's rows with write-back of missing defaults, fresh and public reads,
// per-table update queues flushed in batches once per frame, the row in-date
// every update names, and find-or-create of a player's row.
//
// BackendServerBehaviour (online/) forwards its table operations here under
// the same names, sets the backend in use and, once per frame while a user is
// logged in, calls FlushUpdates(). PlayerData calls it directly.
//
// Rows arrive flattened: one member per column with a plain JSON value, plus
// "inDate". Column reads are strict: an integer column must hold a whole
// number that fits 32 bits, a float column a number, a boolean column
// true/false, a text column a string, an integer-array column an array of
// such integers. A column of another kind is an error in the log naming the
// table and the column; the read gives the default and the stored value is
// left as it is (no default is written over it). A column that is missing
// gets the default written back (queued), as a new column would.
//
// The player's "userdata" row is read once and kept. While it cannot be read
// its values are unknown: typed reads give their defaults (no write-back),
// the read is tried again at most once every 5 seconds, and the row's queued
// writes are held (not sent) until a read succeeds, so that a value nobody
// could read is never written over the stored one. When the read succeeds,
// onMyDataRead sees the row first (the player data store settles what was
// written meanwhile), then the held writes go out with the next flush.
//
// Failures: a failed read gives the default (no write-back). A failed update
// is logged and not queued again. A batch whose row in-date cannot be found
// or created stays queued and is tried again at most once every 5 seconds, so
// an unreachable service neither stalls frames nor loses the values.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace Quillon {

namespace tables_detail {
// Strict column reads; false and a reason for a value of another kind.
bool FromColumn(const platform::Json& v, int& out, std::string& why);
bool FromColumn(const platform::Json& v, float& out, std::string& why);
bool FromColumn(const platform::Json& v, bool& out, std::string& why);
bool FromColumn(const platform::Json& v, std::string& out, std::string& why);
bool FromColumn(const platform::Json& v, std::vector<int>& out, std::string& why);
bool FromColumn(const platform::Json& v, platform::Json& out, std::string& why);
// Records with a from_json of their own.
template <typename T>
bool FromColumn(const platform::Json& v, T& out, std::string& why) {
    try {
        out = v.get<T>();
        return true;
    } catch (const platform::Json::exception& e) {
        why = e.what();
        return false;
    }
}
template <typename T>
constexpr bool IsValueType = std::is_arithmetic_v<T>;
}  // namespace tables_detail

class BackendUserTables {
public:
    static constexpr const char* TABLE_NAME_USERDATA = "userdata";
    static constexpr const char* TABLE_NAME_MISSION = "mission";
    static constexpr const char* TABLE_NAME_EVENT = "event";
    static constexpr const char* PUBLIC_TABLE_NAME_USERDATA = "public_userdata";
    static constexpr int MaxColumnsPerFlush = 10;
    static constexpr double RowRetrySeconds = 5.0;

    using Completion = std::function<void(const platform::BackendResult&)>;
    using ParamGenerator = std::function<platform::BackendParam()>;

    // The backend in use; null while none is (reads give their defaults,
    // updates wait in their queues).
    static void SetBackend(platform::Backend* backend);
    static platform::Backend* GetBackend();

    // Creates the player's "userdata" row when a read finds none (the
    // session's DefaultMyData). Unset: an empty row is created.
    static inline std::function<void()> defaultMyData;
    // Called with the "userdata" row when it is first read after being
    // unknown (before any held write leaves).
    static inline std::function<void(const platform::Json& row)> onMyDataRead;

    // True when the "userdata" row is known: kept from an earlier read, or
    // read now (at most one attempt per 5 seconds after a failure).
    static bool EnsureMyRow();

    // The player's "userdata" row, or absent: a failed read (logged), or no
    // row even after one was created (logged; no second attempt).
    static std::optional<platform::Json> GetMyData();

    // Typed read of one "userdata" column. The row is read once and kept.
    template <typename T>
    static T GetMyData(const std::string& column, const T& defaultValue) {
        return GetMyDataOrNull<T>(column, defaultValue).value_or(defaultValue);
    }
    // The same, absent when the column holds JSON null (a text or array column
    // that was stored empty); a number or boolean column holding null reads as
    // its default.
    template <typename T>
    static std::optional<T> GetMyDataOrNull(const std::string& column, const T& defaultValue) {
        if (!EnsureMyRow()) return defaultValue;
        return ConvertDataOrNull<T>(*MyRow(), TABLE_NAME_USERDATA, column, defaultValue);
    }

    // Column of a row; a missing column queues its default.
    template <typename T>
    static T ConvertData(const platform::Json& row, const std::string& tableName, const std::string& column,
                         const T& defaultValue) {
        return ConvertDataOrNull<T>(row, tableName, column, defaultValue).value_or(defaultValue);
    }
    template <typename T>
    static std::optional<T> ConvertDataOrNull(const platform::Json& row, const std::string& tableName,
                                              const std::string& column, const T& defaultValue) {
        auto it = row.is_object() ? row.find(column) : row.end();
        if (it == row.end()) {
            UpdateDataEnqueue(tableName, column, platform::Json(defaultValue));
            return defaultValue;
        }
        if (it->is_null()) {
            if constexpr (tables_detail::IsValueType<T>) {
                ReportBadColumn(tableName, column, "holds null");
                return defaultValue;
            } else {
                return std::nullopt;
            }
        }
        T value{};
        std::string why;
        if (!tables_detail::FromColumn(*it, value, why)) {
            ReportBadColumn(tableName, column, why);
            return defaultValue;
        }
        return value;
    }

    // Fresh read of a column of my row of any table (nothing cached). No row,
    // or a failed read: the default, nothing written back.
    template <typename T>
    static T GetData(const std::string& tableName, const std::string& column, const T& defaultValue) {
        platform::Log::Debug(platform::Format("GetData {0} {1} {2}", tableName, column, platform::Json(defaultValue).dump()));
        auto row = FetchFirstRow(tableName, false);
        if (!row) return defaultValue;
        return ConvertData<T>(*row, tableName, column, defaultValue);
    }

    // Read of a column of the first row of a public table (shared by every
    // player); remembers that row's in-date. A missing column gives the
    // default and is not written back: public rows are shared and only added
    // to (a write-back would reset a shared counter).
    template <typename T>
    static T GetPublicData(const std::string& tableName, const std::string& column, const T& defaultValue) {
        auto row = FetchFirstRow(tableName, true);
        if (!row) return defaultValue;
        if (row->contains("inDate") && (*row)["inDate"].is_string())
            InDates()[tableName] = (*row)["inDate"].get<std::string>();
        auto it = row->find(column);
        if (it == row->end() || it->is_null()) return defaultValue;
        platform::Log::Info(platform::Format("{0} {1}", column, platform::Json(defaultValue).dump()));
        T value{};
        std::string why;
        if (!tables_detail::FromColumn(*it, value, why)) {
            ReportBadColumn(tableName, column, why);
            return defaultValue;
        }
        return value;
    }

    // Mission columns "M{0}" of table "mission".
    template <typename T>
    static T GetMyMissionData(int mid, const T& defaultValue) {
        return GetData<T>(TABLE_NAME_MISSION, MissionColumn(mid), defaultValue);
    }
    template <typename T>
    static void UpdateMyMissionData(int mid, const T& value) {
        UpdateDataEnqueue(TABLE_NAME_MISSION, MissionColumn(mid), platform::Json(value));
    }
    static std::string MissionColumn(int mid) { return "M" + std::to_string(mid); }

    // Queues (column, value) for the table; sent by the per-frame flush.
    static void UpdateMyDataEnqueue(const std::string& key, platform::Json value);
    static void UpdateDataEnqueue(const std::string& tableName, const std::string& column, platform::Json value);

    // Sends one update of my row of the table (finding or creating the row
    // first). False, with nothing sent, when there is no row to address.
    static bool SetData(const std::string& tableName, const platform::BackendParam& param);
    // The same at once, outside the queues; the callback receives the result
    // on the main thread, also when there was no row to address (a failure).
    static void SetDataEnqueue(const std::string& tableName, const platform::BackendParam& param, Completion callback);

    // Records the in-date of my first row of the table, inserting the row
    // (with the generator's columns, else empty) when there is none. True
    // when an in-date is recorded.
    static bool TableUserInDateInsertWithSetting(const std::string& tableName, ParamGenerator paramGenerator);

    // The per-frame flush: for every table with queued pairs, in the order the
    // tables first received one, at most 10 pairs into one update (the later
    // value of a column wins).
    static void FlushUpdates();
    // Before the process ends: flushes batch after batch, without the
    // per-frame limit or the row retry wait, until every queue is empty or
    // a pass sends nothing more. Returns the values left queued.
    static size_t FlushAllUpdates();

    // Forgets the account's state: the queues, the row in-dates, the cached row.
    static void ClearAccountCache();

    // Inspection (tests, the session).
    static size_t PendingUpdates(const std::string& tableName);
    static size_t PendingUpdatesAll();
    // Takes every queued value of the column out of the table's queue; returns how many.
    static size_t DropQueued(const std::string& tableName, const std::string& column);
    static std::optional<std::string> UserTableInDate(const std::string& tableName);
    static void SetUserTableInDate(const std::string& tableName, const std::string& inDate);
    static bool HasMyData() { return MyRow().has_value(); }
    static void DropMyData() { MyRow().reset(); }

private:
    static std::optional<platform::Json>& MyRow();
    static std::map<std::string, std::string>& InDates();
    static std::optional<platform::Json> FetchFirstRow(const std::string& tableName, bool publicTable);
    static void ReportBadColumn(const std::string& tableName, const std::string& column, const std::string& why);
};

}  // namespace Quillon
