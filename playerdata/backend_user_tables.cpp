/*
 * Queues changed columns for each table and sends them to the player's rows in batches.
 * UpdateDataEnqueue adds a value, FlushUpdates merges the front of each queue and hands it to
 * SetData, and SetData finds or creates the row before it enqueues the update with the backend. An
 * update needs the row's inDate, which is cached after the first lookup. The "userdata" queue also
 * waits until that row has been read. All this state sits in one static object without a lock, so
 * calls must come from one thread.
 */
#include "playerdata/backend_user_tables.h"

#include <climits>
#include <cmath>

#include "platform/base/dispatcher.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "playerdata/util.h"

namespace Quillon {

using platform::BackendParam;
using platform::BackendResult;
using platform::Json;
using platform::Log;

namespace tables_detail {

// Like the overloads below, returns false with the reason in why and leaves out untouched when the
// value does not fit, so the caller's default survives.
bool FromColumn(const Json& v, int& out, std::string& why) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned, because a huge one would turn negative as a
        // long long and pass the test. For example, 3000000000 is above 2147483647 and is refused.
        if (v.is_number_unsigned() ? v.get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX)
                                   : (v.get<long long>() < INT_MIN || v.get<long long>() > INT_MAX)) {
            why = v.dump() + " does not fit a 32-bit integer";
            return false;
        }
        out = static_cast<int>(v.get<long long>());
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 3.0 is accepted as 3, while 2.5 is refused. The range is tested before the cast because
        // converting a double outside int's range is undefined.
        if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
            out = static_cast<int>(d);
            return true;
        }
    }
    why = v.dump() + " is not a whole number";
    return false;
}

// Whole numbers are accepted too, so a stored 3 reads as 3.0.
bool FromColumn(const Json& v, float& out, std::string& why) {
    if (!v.is_number()) {
        why = v.dump() + " is not a number";
        return false;
    }
    out = v.get<float>();
    return true;
}

// Nothing is converted: 1 and "true" are both refused.
bool FromColumn(const Json& v, bool& out, std::string& why) {
    if (!v.is_boolean()) {
        why = v.dump() + " is not true or false";
        return false;
    }
    out = v.get<bool>();
    return true;
}

bool FromColumn(const Json& v, std::string& out, std::string& why) {
    if (!v.is_string()) {
        why = v.dump() + " is not text";
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool FromColumn(const Json& v, std::vector<int>& out, std::string& why) {
    if (!v.is_array()) {
        why = v.dump() + " is not an array";
        return false;
    }
    // Built aside, so a bad element leaves out as it was. For [1, 2.5] the reason reads "element
    // 2.5 is not a whole number".
    std::vector<int> result;
    for (const Json& e : v) {
        int n = 0;
        if (!FromColumn(e, n, why)) {
            why = "element " + why;
            return false;
        }
        result.push_back(n);
    }
    out = std::move(result);
    return true;
}

// Takes any JSON value, null included, and cannot fail.
bool FromColumn(const Json& v, Json& out, std::string&) {
    out = v;
    return true;
}

}  // namespace tables_detail

namespace {

struct State {
    // Held as a plain pointer; it survives ClearAccountCache, unlike the account's data below.
    platform::Backend* backend = nullptr;
    std::optional<Json> myData;
    // Table name to the inDate of the player's own row, which Update needs to address it.
    std::map<std::string, std::string> inDates;
    // Column and value pairs in order of arrival; one column may appear several times.
    std::map<std::string, std::deque<std::pair<std::string, Json>>> queues;
    std::vector<std::string> tableOrder;       // first enqueue order
    std::map<std::string, double> rowAttempt;  // last failed find-or-create, real time
    std::optional<double> myDataFailedAt;      // last failed "userdata" row read, real time
    bool resetHooked = false;
};

State& S() {
    static State s;
    // The first use subscribes to the engine's reset. The flag is set beforehand, so a nested call
    // could not subscribe twice.
    if (!s.resetHooked) {
        s.resetHooked = true;
        platform::Engine::Get().onReset.Subscribe([] { BackendUserTables::ClearAccountCache(); });
    }
    return s;
}

// Gives the column names without their values, for the debug log.
std::string Joined(const BackendParam& param) {
    std::string out;
    for (const std::string& k : param.Keys()) {
        if (!out.empty()) out += ",";
        out += k;
    }
    return out;
}

}  // namespace

void BackendUserTables::SetBackend(platform::Backend* backend) { S().backend = backend; }
platform::Backend* BackendUserTables::GetBackend() { return S().backend; }

std::optional<Json>& BackendUserTables::MyRow() { return S().myData; }
std::map<std::string, std::string>& BackendUserTables::InDates() { return S().inDates; }

void BackendUserTables::ReportBadColumn(const std::string& tableName, const std::string& column, const std::string& why) {
    Log::Error("table " + tableName + ", column " + column + ": " + why +
               "; the default is used and the stored value is left as it is");
}

// Reads the row, creates it if there is none, then reads again. A failed read returns at once:
// only a successful read with no rows leads to a creation, so an outage does not add a second row.
std::optional<Json> BackendUserTables::GetMyData() {
    platform::Backend* b = GetBackend();
    if (!b) {
        Log::Error("GetMyData: no backend");
        return std::nullopt;
    }
    for (int pass = 0; pass < 2; ++pass) {
        BackendResult r = b->GetMyRows(TABLE_NAME_USERDATA);
        if (!r.IsSuccess()) {
            Log::Error("GetMyData: " + r.ToString());
            return std::nullopt;
        }
        Json rows = r.FlattenRows();
        if (!rows.empty()) return rows[0];
        // The second pass only checks whether the creation worked; it does not create again.
        if (pass == 1) break;
        if (defaultMyData) {
            defaultMyData();
        } else {
            TableUserInDateInsertWithSetting(TABLE_NAME_USERDATA, nullptr);
        }
    }
    Log::Error("GetMyData: the player has no \"userdata\" row and none could be created");
    return std::nullopt;
}

// Makes sure the player's row is cached. After a failure it answers false without calling the
// backend until RowRetrySeconds have passed, so a caller may ask often.
bool BackendUserTables::EnsureMyRow() {
    State& s = S();
    if (s.myData) return true;
    double now = platform::Time::realtimeSinceStartup;
    if (s.myDataFailedAt && now - *s.myDataFailedAt < RowRetrySeconds) return false;
    std::optional<Json> row = GetMyData();
    if (!row) {
        s.myDataFailedAt = now;
        return false;
    }
    s.myDataFailedAt.reset();
    // Stored before the hook runs, so a hook that calls back into EnsureMyRow finds the row and
    // does not start another read.
    s.myData = std::move(row);
    if (onMyDataRead) {
        Json copy = *s.myData;  // the hook may change the cache it came from
        onMyDataRead(copy);
    }
    // Checked again because the hook may have cleared the cache.
    return s.myData.has_value();
}

// No backend, a failed call, no rows and a first row that is not an object all give nullopt; the
// caller cannot tell them apart.
std::optional<Json> BackendUserTables::FetchFirstRow(const std::string& tableName, bool publicTable) {
    platform::Backend* b = GetBackend();
    if (!b) return std::nullopt;
    Mewlark::Util::BackendCallCheck();
    BackendResult r = publicTable ? b->GetPublicRows(tableName) : b->GetMyRows(tableName);
    if (!r.IsSuccess()) return std::nullopt;
    Json rows = r.FlattenRows();
    if (rows.empty() || !rows[0].is_object()) return std::nullopt;
    return rows[0];
}

void BackendUserTables::UpdateMyDataEnqueue(const std::string& key, Json value) {
    UpdateDataEnqueue(TABLE_NAME_USERDATA, key, std::move(value));
}

void BackendUserTables::UpdateDataEnqueue(const std::string& tableName, const std::string& column, Json value) {
    Log::Debug(platform::Format("UpdateDataEnqueue {0} {1} {2}", tableName, column, value.dump()));
    State& s = S();
    // An emptied queue stays in the map, so a table enters tableOrder once until ClearAccountCache
    // empties both.
    auto [it, added] = s.queues.try_emplace(tableName);
    if (added) s.tableOrder.push_back(tableName);
    it->second.emplace_back(column, std::move(value));
}

// Finds the player's row or creates it, and returns true only once its inDate is cached. The
// generator is called only if a row must be created.
bool BackendUserTables::TableUserInDateInsertWithSetting(const std::string& tableName, ParamGenerator paramGenerator) {
    platform::Backend* b = GetBackend();
    if (!b) return false;
    Mewlark::Util::BackendCallCheck();
    BackendResult r = b->GetMyRows(tableName);
    if (!r.IsSuccess()) {
        Log::Error("table " + tableName + ": my rows could not be read\n" + r.ToString());
        return false;
    }
    Json rows = r.FlattenRows();
    if (!rows.empty()) {
        const Json& first = rows[0];
        if (first.is_object() && first.contains("inDate") && first["inDate"].is_string()) {
            InDates()[tableName] = first["inDate"].get<std::string>();
            return true;
        }
        // An existing row without a usable inDate is a failure, not a reason to insert another row
        // beside it.
        Log::Error("table " + tableName + ": my row has no inDate");
        return false;
    }
    BackendParam param;
    if (paramGenerator) param = paramGenerator();
    Mewlark::Util::BackendCallCheck();
    BackendResult ins = param.empty() ? b->Insert(tableName) : b->Insert(tableName, param);
    std::string inDate = ins.GetInDate();
    // A successful insert that returns no inDate also counts as failed, since later updates could
    // not address the row.
    if (!ins.IsSuccess() || inDate.empty()) {
        Log::Error("table " + tableName + ": my row could not be created\n" + ins.ToString());
        return false;
    }
    InDates()[tableName] = inDate;
    return true;
}

// True means that the update was handed to the backend's queue, not that it was stored; a failure
// reported later is logged.
bool BackendUserTables::SetData(const std::string& tableName, const BackendParam& param) {
    Log::Debug("SetData " + tableName + " " + Joined(param));
    platform::Backend* b = GetBackend();
    if (!b) return false;
    if (!InDates().count(tableName) && !TableUserInDateInsertWithSetting(tableName, nullptr)) return false;
    std::string inDate = InDates()[tableName];
    Mewlark::Util::BackendCallCheck();
    // Both functions capture copies, because they may run after this call has returned.
    b->Enqueue([tableName, inDate, param](platform::Backend& be) { return be.Update(tableName, inDate, param); },
               [tableName, param](const BackendResult& r) {
                   if (!r.IsSuccess())
                       Log::Error(platform::Format("table : {0} {1}\n{2}", tableName, param.ToString(), r.ToString()));
               });
    return true;
}

// Like SetData, but the caller learns the outcome through callback, which may be empty. With no
// row to update, it gets a 404 result.
void BackendUserTables::SetDataEnqueue(const std::string& tableName, const BackendParam& param, Completion callback) {
    Log::Debug("SetDataEnqueue " + tableName + " " + Joined(param));
    platform::Backend* b = GetBackend();
    bool haveRow = b && (InDates().count(tableName) || TableUserInDateInsertWithSetting(tableName, nullptr));
    if (!haveRow) {
        BackendResult r = BackendResult::Refused(404, "NotFoundException", "no row of table " + tableName + " to update");
        Log::Error(platform::Format("table : {0} {1}\n{2}", tableName, param.ToString(), r.ToString()));
        // Posted rather than called directly, so the refusal also reaches the callback through the
        // dispatcher.
        platform::MainThreadDispatcher::Post([callback, r] {
            if (callback) callback(r);
        });
        return;
    }
    std::string inDate = InDates()[tableName];
    Mewlark::Util::BackendCallCheck();
    b->Enqueue([tableName, inDate, param](platform::Backend& be) { return be.Update(tableName, inDate, param); },
               [tableName, param, callback](const BackendResult& r) {
                   if (!r.IsSuccess())
                       Log::Error(platform::Format("table : {0} {1}\n{2}", tableName, param.ToString(), r.ToString()));
                   if (callback) callback(r);
               });
}

// Sends at most one batch for each table in a call, so a long queue is spread over several calls.
void BackendUserTables::FlushUpdates() {
    State& s = S();
    double now = platform::Time::realtimeSinceStartup;
    // Nothing queued: nothing to do (and nothing allocated) this frame.
    bool any = false;
    for (const auto& [name, q] : s.queues) any = any || !q.empty();
    if (!any) return;
    // SetData may log and call out; iterate over a copy of the order.
    std::vector<std::string> order = s.tableOrder;
    for (const std::string& table : order) {
        auto qit = s.queues.find(table);
        if (qit == s.queues.end() || qit->second.empty()) continue;
        // The player's row is held until it has been read (see EnsureMyRow).
        if (table == TABLE_NAME_USERDATA && !EnsureMyRow()) continue;
        qit = s.queues.find(table);  // the read's hook may have changed the queue
        if (qit == s.queues.end() || qit->second.empty()) continue;
        // The wait applies only while the row's inDate is unknown, as SetData would then repeat
        // the lookup that just failed.
        if (!s.inDates.count(table)) {
            auto at = s.rowAttempt.find(table);
            if (at != s.rowAttempt.end() && now - at->second < RowRetrySeconds) continue;
        }
        std::deque<std::pair<std::string, Json>>& q = qit->second;
        // Counts queued entries, not distinct columns. If the limit were 10, a queue of 25 would
        // leave as 10, 10 and 5. Two entries for one column, 5 then 7, become a single column
        // holding 7.
        size_t n = std::min<size_t>(q.size(), MaxColumnsPerFlush);
        BackendParam param;
        for (size_t i = 0; i < n; ++i) param.Set(q[i].first, q[i].second);  // the later value wins
        if (SetData(table, param)) {
            // The queue may have been cleared meanwhile (an account switch).
            auto again = s.queues.find(table);
            if (again != s.queues.end()) {
                // Removes only what was sent, from the front; values added during SetData sit
                // behind it and stay. The minimum guards against a queue that has become shorter.
                size_t drop = std::min(n, again->second.size());
                again->second.erase(again->second.begin(), again->second.begin() + static_cast<long>(drop));
            }
            s.rowAttempt.erase(table);
        } else {
            // Nothing is erased here, so the values keep their order for the next try.
            s.rowAttempt[table] = now;
            Log::Error("table " + table + ": no row to update; " + std::to_string(q.size()) +
                       " queued values are kept and tried again in " + std::to_string(static_cast<int>(RowRetrySeconds)) +
                       " s");
        }
    }
}

// Flushes until the queues are empty or a round makes no progress, and returns the number of
// entries left. With a limit of 10, one queue of 25 goes 25, 15, 5, 0. The count must fall each
// round, so the loop ends.
size_t BackendUserTables::FlushAllUpdates() {
    State& s = S();
    size_t left = PendingUpdatesAll();
    // One more try for rows that failed lately; then each at most once.
    s.rowAttempt.clear();
    s.myDataFailedAt.reset();
    while (left > 0) {
        FlushUpdates();
        size_t now = PendingUpdatesAll();
        if (now >= left) break;  // nothing more could leave
        left = now;
    }
    return left;
}

// Must run when the account changes: a leftover inDate or queued value would belong to the former
// player. The backend pointer and the reset subscription stay.
void BackendUserTables::ClearAccountCache() {
    State& s = S();
    s.queues.clear();
    s.tableOrder.clear();
    s.inDates.clear();
    s.myData.reset();
    s.myDataFailedAt.reset();
    s.rowAttempt.clear();
}

// Removes every queued entry of this column and returns how many there were; an unknown table
// gives 0.
size_t BackendUserTables::DropQueued(const std::string& tableName, const std::string& column) {
    auto it = S().queues.find(tableName);
    if (it == S().queues.end()) return 0;
    return static_cast<size_t>(std::erase_if(it->second, [&](const auto& pair) { return pair.first == column; }));
}

size_t BackendUserTables::PendingUpdates(const std::string& tableName) {
    auto it = S().queues.find(tableName);
    return it == S().queues.end() ? 0 : it->second.size();
}

// Counts entries before merging, so it can exceed the number of columns that will be written.
size_t BackendUserTables::PendingUpdatesAll() {
    size_t n = 0;
    for (const auto& [name, q] : S().queues) n += q.size();
    return n;
}

// Looks only in the cache and makes no backend call; nullopt means the row has not been looked up
// or set yet, not that it does not exist.
std::optional<std::string> BackendUserTables::UserTableInDate(const std::string& tableName) {
    auto it = InDates().find(tableName);
    if (it == InDates().end()) return std::nullopt;
    return it->second;
}

// Replaces any cached value. SetData then uses it as given and skips its own lookup.
void BackendUserTables::SetUserTableInDate(const std::string& tableName, const std::string& inDate) {
    InDates()[tableName] = inDate;
}

}  // namespace Quillon
