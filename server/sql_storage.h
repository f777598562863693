/*
 * Puts accounts, sessions, table rows, rankings, charts, posts, game logs and push tokens behind
 * one object that owns a SQL engine. The engine's name and WAL size are forwarded directly, while
 * database work has two private runners, RunWrite and RunRead, which take a callback that is given
 * a SqlTx and answers a StorageStatus. Operations that return a status can report failure that way
 * and hand their data back through reference parameters. Lookups that return a value have no room
 * for a status, which is why ReadOrThrow exists beside RunRead.
 */
#pragma once
// Storage on a SQL engine: the one implementation of the storage interface,
// shared by the SQLite and PostgreSQL engines so that both behave the same.
#include <memory>

#include "server/sql.h"
#include "server/storage.h"

namespace server {

class SqlStorage : public Storage {
public:
    // Takes ownership of the engine, so the caller has to move its pointer in. The engine must not
    // be null: EngineName and WalBytes dereference it without a check.
    explicit SqlStorage(std::unique_ptr<SqlEngine> engine);
    std::string EngineName() const override { return engine_->Name(); }
    bool Ping() override;
    int64_t WalBytes() override { return engine_->WalBytes(); }

    std::optional<std::string> PutMetaIfAbsent(const std::string& key, const std::string& value) override;
    // An empty optional and a present but empty string are different answers, so test the optional
    // before reading the text.
    std::optional<std::string> GetMeta(const std::string& key) override;
    StorageStatus SetMeta(const std::string& key, const std::string& value) override;

    // The account is a non-const reference, so the call can write to the caller's object. The
    // session is a pointer and therefore may be null, unlike the account.
    StorageStatus CreateAccount(Account& account, const Session* session) override;
    std::optional<Account> FindAccount(int64_t id) override;
    std::optional<Account> FindAccountByGuestId(const std::string& guestId) override;
    std::optional<Account> FindAccountByFederation(const std::string& type, const std::string& federationId) override;
    bool NicknameTaken(const std::string& nickname) override;
    StorageStatus SetNickname(int64_t accountId, const std::string& nickname) override;
    StorageStatus ConvertToFederation(int64_t accountId, const std::string& type,
                                      const std::string& federationId) override;
    StorageStatus WithdrawAccount(int64_t accountId, const std::string& reason, const std::string& when,
                                  const std::vector<std::string>& keepTables) override;

    std::optional<Account> FindAccountByInDate(const std::string& inDate) override;
    StorageStatus SetBanned(int64_t accountId, bool banned, const std::string& reason, const std::string& when) override;
    StorageStatus RevokeAllSessions(int64_t accountId, int64_t& ended) override;
    StorageStatus PurgeSessions(int64_t now, int64_t& deleted) override;

    StorageStatus CreateSession(const Session& session) override;
    // The presented hash, its replacement, the new expiry and the current time arrive together, so
    // comparing and replacing need not be split across two calls.
    RefreshOutcome RotateRefresh(const std::string& sessionId, const std::string& presentedHash,
                                 const std::string& newHash, int64_t newExpiresAt, int64_t now,
                                 int64_t& accountId) override;
    StorageStatus RevokeSession(const std::string& sessionId) override;
    // There are three possible answers: no value, false and true. An optional holding false still
    // counts as true in a plain condition, so callers must check the contained value too.
    std::optional<bool> SessionActive(const std::string& sessionId, int64_t now) override;

    // Paging continues from an inDate rather than a row count. An owner of 0 is not the same as no
    // owner, because the optional keeps the two apart.
    StorageStatus ListRows(const std::string& table, std::optional<int64_t> owner, const std::string& afterInDate,
                           int limit, Page& out) override;
    StorageStatus InsertRow(const std::string& table, const StoredRow& row, int maxRowsPerOwner) override;
    // The owner is optional but the acting account is not: the row's owner and the account making
    // the change are separate inputs.
    StorageStatus UpdateRow(const std::string& table, const std::string& inDate, std::optional<int64_t> owner,
                            int64_t actingAccount, const RowMutation& mutate) override;
    StorageStatus SetColumns(const std::string& table, const std::string& inDate, int64_t owner,
                             const std::string& columnsJson, size_t maxRowBytes) override;

    StorageStatus CreateRanking(const Ranking& ranking) override;
    std::optional<Ranking> FindRanking(const std::string& uuid) override;
    std::vector<Ranking> ListRankings() override;
    StorageStatus UpdateScore(const Ranking& ranking, const std::string& inDate, int64_t owner, int64_t score,
                              int64_t seq, const RowMutation& mutate) override;
    StorageStatus MyRank(const std::string& uuid, int64_t owner, RankEntry& out, int64_t& total) override;
    // Pages here are addressed by offset, unlike ListRows and ListPosts, so rank changes between
    // two calls can repeat or skip an entry.
    StorageStatus RankPage(const std::string& uuid, int64_t offset, int limit, std::vector<RankEntry>& out,
                           int64_t& total) override;

    StorageStatus ImportChart(const std::string& name, const std::string& rowsJson, int64_t rowCount,
                              const std::string& when, int64_t& fileId) override;
    std::vector<ChartInfo> ListCharts() override;
    std::optional<std::string> ChartRows(int64_t fileId) override;

    StorageStatus AddPost(const std::string& kind, const std::string& inDate, const std::string& data) override;
    StorageStatus RemovePost(const std::string& kind, const std::string& inDate) override;
    // The cursor runs the opposite way from ListRows: it is the inDate to stay before, not the one
    // to go past.
    StorageStatus ListPosts(const std::string& kind, const std::string& beforeInDate, int limit, Page& out) override;

    StorageStatus InsertGameLog(int64_t owner, const std::string& logType, const std::string& data,
                                const std::string& inDate, int keepNewest) override;
    int64_t GameLogCount(int64_t owner) override;
    StorageStatus PutPushToken(int64_t owner, const std::string& token, const std::string& platform,
                               const std::string& when) override;
    StorageStatus DeletePushToken(int64_t owner) override;
    std::optional<std::string> PushToken(int64_t owner) override;

private:
    // The callback returns only a status, so any other result has to leave through variables it
    // captures.
    StorageStatus RunWrite(const char* what, const std::function<StorageStatus(SqlTx&)>& fn);
    StorageStatus RunRead(const char* what, const std::function<StorageStatus(SqlTx&)>& fn);
    // RunRead for the lookups that answer a value: throws StorageUnavailable on failure.
    void ReadOrThrow(const char* what, const std::function<StorageStatus(SqlTx&)>& fn);
    // Locks and checks the acting account inside a write; false when it is
    // missing or withdrawn.
    bool AccountActive(SqlTx& tx, int64_t accountId);
    // Takes the caller's SqlTx instead of opening its own, so a row change can share a transaction
    // with other statements.
    StorageStatus MutateRow(SqlTx& tx, const std::string& table, const std::string& inDate,
                            std::optional<int64_t> owner, int64_t actingAccount, const RowMutation& mutate);

    std::unique_ptr<SqlEngine> engine_;
    // Declared after engine_ and so initialized after it. An initializer that needs the engine
    // must read engine_, since the constructor's parameter is null once moved from.
    std::string lock_;
};

}  // namespace server
