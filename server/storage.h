#pragma once
// The service's storage interface. Every method is one transaction: it either
// commits all of its changes or none. Engines: SqliteStorage (server/
// sqlite_storage.h) and PgStorage (server/pg_storage.h). Methods may be called
// from many threads at once.
//
// Row data is a JSON object kept as text; the service parses and merges it
// (inside UpdateRow's transaction), the storage only keeps it.
//
// Methods answering a StorageStatus report an engine failure as Failed; the
// others throw StorageUnavailable.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// Thrown by the lookups that answer a value (an optional, a bool or a list)
// when the engine failed, so that a failure is never read as "none".
class StorageUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class StorageStatus {
    Ok,
    NotFound,      // no such row / account / ranking
    Conflict,      // a unique value (nickname, federation, in-date) is taken
    LimitReached,  // a per-owner limit would be exceeded
    Rejected,      // the mutation refused the change (nothing written)
    Failed,        // the engine failed (nothing written)
};
const char* StorageStatusName(StorageStatus s);

struct Account {
    int64_t id = 0;
    std::string inDate;
    std::string nickname;          // empty: none chosen
    std::string subscriptionType;  // "customSignUp", "google", "facebook", "apple"
    std::string federationId;      // provider subject; empty for guests
    std::string guestId;           // empty once converted
    std::string guestSecretHash;
    std::string createdAt;
    bool withdrawn = false;
    bool banned = false;
};

struct Session {
    std::string id;
    int64_t accountId = 0;
    std::string refreshHash;
    int64_t expiresAt = 0;  // unix seconds
    int64_t createdAt = 0;
};

enum class RefreshOutcome { Rotated, Unknown, Expired, Reused, Revoked, Failed };

struct StoredRow {
    std::string inDate;
    int64_t ownerId = 0;
    std::string data;  // JSON object text
};

struct Page {
    std::vector<StoredRow> rows;
    bool more = false;  // rows exist beyond this page
};

struct Ranking {
    std::string uuid;
    std::string table;
    std::string column;
};

struct RankEntry {
    int64_t ownerId = 0;
    std::string ownerInDate;
    std::string nickname;  // empty when the player has none
    int64_t score = 0;
    int64_t rank = 0;  // 1 = first
};

struct ChartInfo {
    std::string name;
    int64_t fileId = 0;
    int64_t rowCount = 0;
};

// Receives the current row text; returns false to refuse (nothing is written)
// or true after replacing the text with the new row.
using RowMutation = std::function<bool(std::string& data)>;

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::string EngineName() const = 0;
    // True when the database answers a trivial query now.
    virtual bool Ping() = 0;
    // Bytes in the write-ahead log file; -1 where the engine keeps none.
    virtual int64_t WalBytes() { return -1; }

    // Settings the service keeps in its own database (the token key). Returns
    // the value now stored: the existing one, or `value` when there was none.
    virtual std::optional<std::string> PutMetaIfAbsent(const std::string& key, const std::string& value) = 0;
    virtual std::optional<std::string> GetMeta(const std::string& key) = 0;
    virtual StorageStatus SetMeta(const std::string& key, const std::string& value) = 0;

    // Accounts. CreateAccount fills account.id; Conflict when the in-date,
    // guest id or federation is taken. A session may be created with it.
    virtual StorageStatus CreateAccount(Account& account, const Session* session) = 0;
    virtual std::optional<Account> FindAccount(int64_t id) = 0;
    virtual std::optional<Account> FindAccountByGuestId(const std::string& guestId) = 0;
    virtual std::optional<Account> FindAccountByFederation(const std::string& type, const std::string& federationId) = 0;
    virtual bool NicknameTaken(const std::string& nickname) = 0;
    virtual StorageStatus SetNickname(int64_t accountId, const std::string& nickname) = 0;
    // Turns a guest account into a federated one; NotFound when the account is
    // not an active guest, Conflict when the federation is already used.
    virtual StorageStatus ConvertToFederation(int64_t accountId, const std::string& type,
                                              const std::string& federationId) = 0;
    // Closes the account: its rows, scores, push token and sessions go; the
    // account record stays (withdrawn, with the reason) for audit.
    // Rows of the tables in keepTables (shared public tables) stay.
    virtual StorageStatus WithdrawAccount(int64_t accountId, const std::string& reason, const std::string& when,
                                          const std::vector<std::string>& keepTables) = 0;
    virtual std::optional<Account> FindAccountByInDate(const std::string& inDate) = 0;
    // A banned account keeps its data but cannot sign in; banning ends its
    // sessions. NotFound when there is no such account.
    virtual StorageStatus SetBanned(int64_t accountId, bool banned, const std::string& reason,
                                    const std::string& when) = 0;
    // Ends every session of the account; `ended` receives how many were live.
    virtual StorageStatus RevokeAllSessions(int64_t accountId, int64_t& ended) = 0;
    // Deletes sessions that expired before `now` or were ended; returns how many.
    virtual StorageStatus PurgeSessions(int64_t now, int64_t& deleted) = 0;

    // Sessions (refresh-token families).
    virtual StorageStatus CreateSession(const Session& session) = 0;
    // Replaces the refresh hash when `presentedHash` is the current one and the
    // session is live; a presented hash that is not current revokes the
    // session (a rotated token used again) and answers Reused.
    virtual RefreshOutcome RotateRefresh(const std::string& sessionId, const std::string& presentedHash,
                                         const std::string& newHash, int64_t newExpiresAt, int64_t now,
                                         int64_t& accountId) = 0;
    virtual StorageStatus RevokeSession(const std::string& sessionId) = 0;
    // nullopt: engine failure; false: revoked, expired or unknown.
    virtual std::optional<bool> SessionActive(const std::string& sessionId, int64_t now) = 0;

    // Table rows. owner = nullopt lists every owner's rows (public tables).
    // Rows come in in-date order, starting after `afterInDate` (empty: first).
    virtual StorageStatus ListRows(const std::string& table, std::optional<int64_t> owner,
                                   const std::string& afterInDate, int limit, Page& out) = 0;
    // Conflict when the in-date exists; LimitReached when the owner already
    // has maxRowsPerOwner rows in the table; NotFound when the owner is not
    // an active account.
    virtual StorageStatus InsertRow(const std::string& table, const StoredRow& row, int maxRowsPerOwner) = 0;
    // Read-modify-write of one row. owner set: the row must belong to it.
    virtual StorageStatus UpdateRow(const std::string& table, const std::string& inDate,
                                    std::optional<int64_t> owner, int64_t actingAccount,
                                    const RowMutation& mutate) = 0;
    // Sets the columns of `columnsJson` (a JSON object) in the owner's row, the
    // other columns unchanged. Rejected when the row would exceed maxRowBytes.
    virtual StorageStatus SetColumns(const std::string& table, const std::string& inDate, int64_t owner,
                                     const std::string& columnsJson, size_t maxRowBytes) = 0;

    // Rankings.
    virtual StorageStatus CreateRanking(const Ranking& ranking) = 0;
    virtual std::optional<Ranking> FindRanking(const std::string& uuid) = 0;
    virtual std::vector<Ranking> ListRankings() = 0;
    // Updates the owner's row (as UpdateRow) and the ranking's score in one
    // transaction. `seq` orders equal scores (earlier first).
    virtual StorageStatus UpdateScore(const Ranking& ranking, const std::string& inDate, int64_t owner,
                                      int64_t score, int64_t seq, const RowMutation& mutate) = 0;
    virtual StorageStatus MyRank(const std::string& uuid, int64_t owner, RankEntry& out, int64_t& total) = 0;
    virtual StorageStatus RankPage(const std::string& uuid, int64_t offset, int limit,
                                   std::vector<RankEntry>& out, int64_t& total) = 0;

    // Charts: each import is a new file id; the newest file of a name is the
    // selected one. rowsJson is a JSON array of row objects.
    virtual StorageStatus ImportChart(const std::string& name, const std::string& rowsJson, int64_t rowCount,
                                      const std::string& when, int64_t& fileId) = 0;
    virtual std::vector<ChartInfo> ListCharts() = 0;
    virtual std::optional<std::string> ChartRows(int64_t fileId) = 0;

    // Notices ("notice") and events ("event"), newest first; paging starts
    // before `beforeInDate` (empty: newest).
    virtual StorageStatus AddPost(const std::string& kind, const std::string& inDate, const std::string& data) = 0;
    virtual StorageStatus RemovePost(const std::string& kind, const std::string& inDate) = 0;
    virtual StorageStatus ListPosts(const std::string& kind, const std::string& beforeInDate, int limit,
                                    Page& out) = 0;

    // Keeps the owner's newest keepNewest logs (older ones are deleted in the
    // same transaction).
    virtual StorageStatus InsertGameLog(int64_t owner, const std::string& logType, const std::string& data,
                                        const std::string& inDate, int keepNewest) = 0;
    virtual int64_t GameLogCount(int64_t owner) = 0;
    virtual StorageStatus PutPushToken(int64_t owner, const std::string& token, const std::string& platform,
                                       const std::string& when) = 0;
    virtual StorageStatus DeletePushToken(int64_t owner) = 0;
    virtual std::optional<std::string> PushToken(int64_t owner) = 0;
};

}  // namespace server
