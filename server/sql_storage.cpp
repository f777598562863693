// Index of this file:
// [SECTION] meta
// [SECTION] accounts
// [SECTION] sessions
// [SECTION] rows
// [SECTION] rankings
// [SECTION] charts
// [SECTION] notices and events
// [SECTION] logs and push

#include "server/sql_storage.h"

#include <algorithm>

#include "platform/base/json.h"

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "server/row_merge.h"

namespace server {

// The names serve logs and messages; a value outside the enumerators falls through the switch to
// "?".
const char* StorageStatusName(StorageStatus s) {
    switch (s) {
        case StorageStatus::Ok: return "Ok";
        case StorageStatus::NotFound: return "NotFound";
        case StorageStatus::Conflict: return "Conflict";
        case StorageStatus::LimitReached: return "LimitReached";
        case StorageStatus::Rejected: return "Rejected";
        case StorageStatus::Failed: return "Failed";
    }
    return "?";
}

// Returns a reference, so NULL needs a string that outlives the call: the static one. For other
// cells the reference lasts as long as the row does. An index past the last cell throws from at().
const std::string& SqlRow::Text(size_t i) const {
    static const std::string empty;
    const auto& c = cells.at(i);
    return c ? *c : empty;
}

// NULL and text that is not a number both read as 0. Where the difference matters, as with
// withdrawn_at, callers ask IsNull instead.
int64_t SqlRow::Int(size_t i) const {
    const auto& c = cells.at(i);
    if (!c) return 0;
    auto v = platform::ParseInt(*c);
    return v ? *v : 0;
}

namespace {
// Thrown inside a transaction to roll it back with a status.
struct Abort {
    StorageStatus status;
};

// ReadAccount picks these columns by position, so a change to the order or number of names here
// must be made there too.
const char* kAccountColumns =
    "id, in_date, nickname, subscription_type, federation_id, guest_id, guest_secret_hash, created_at, "
    "withdrawn_at, banned_at";

// Expects a row selected with kAccountColumns. The two timestamps are reduced to flags: a value
// that is not NULL means withdrawn or banned. NULL text columns come back as empty strings, the
// reverse of NullIfEmpty.
Account ReadAccount(const SqlRow& r) {
    Account a;
    a.id = r.Int(0);
    a.inDate = r.Text(1);
    a.nickname = r.Text(2);
    a.subscriptionType = r.Text(3);
    a.federationId = r.Text(4);
    a.guestId = r.Text(5);
    a.guestSecretHash = r.Text(6);
    a.createdAt = r.Text(7);
    a.withdrawn = !r.IsNull(8);
    a.banned = !r.IsNull(9);
    return a;
}

// Stores a missing name or identifier as NULL, which an SQL "=" does not match, so accounts
// without a guest id cannot be found by comparing guest ids.
SqlValue NullIfEmpty(const std::string& s) { return s.empty() ? SqlValue() : SqlValue(s); }
}  // namespace

// The suffix is read through engine_, and members are initialised in the order of their
// declaration, so engine_ has to be declared before lock_.
SqlStorage::SqlStorage(std::unique_ptr<SqlEngine> engine) : engine_(std::move(engine)), lock_(engine_->LockSuffix()) {}

// The frame for the write methods: fn does its statements on one transaction and returns a status,
// Ok commits, and anything else rolls back and is handed to the caller. Exceptions are turned into
// statuses here, so database errors do not reach the callers of a write.
StorageStatus SqlStorage::RunWrite(const char* what, const std::function<StorageStatus(SqlTx&)>& fn) {
    StorageStatus status = StorageStatus::Failed;
    try {
        engine_->Write([&](SqlTx& tx) {
            status = fn(tx);
            // The engine rolls back only when fn throws, so a plain refusal has to become an
            // exception. Without this, statements made before the refusal would be committed.
            if (status != StorageStatus::Ok) throw Abort{status};
        });
    } catch (const Abort& a) {
        // Abort does not derive from std::exception, so it needs this handler of its own; the
        // handlers below would not catch it.
        return a.status;
    } catch (const SqlError& e) {
        // A broken constraint is an ordinary answer, such as a duplicate key, so it is returned
        // without an error in the log. Methods with a plain INSERT rely on this for their Conflict
        // result.
        if (e.constraint()) return StorageStatus::Conflict;
        platform::Log::Error(std::string("storage: ") + what + " failed: " + e.what());
        return StorageStatus::Failed;
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("storage: ") + what + " failed: " + e.what());
        return StorageStatus::Failed;
    }
    return status;
}

// For methods whose return value has no room for an error. An empty optional there means "not
// present", so a storage failure has to leave by another way, as StorageUnavailable. Statuses
// other than Failed are ignored.
void SqlStorage::ReadOrThrow(const char* what, const std::function<StorageStatus(SqlTx&)>& fn) {
    if (RunRead(what, fn) == StorageStatus::Failed)
        throw StorageUnavailable(std::string("storage: ") + what + " failed");
}

// Unlike RunWrite, a status other than Ok does not abort the transaction, since a read has nothing
// to undo. NotFound goes straight to the caller, while an exception is logged and becomes Failed.
StorageStatus SqlStorage::RunRead(const char* what, const std::function<StorageStatus(SqlTx&)>& fn) {
    StorageStatus status = StorageStatus::Failed;
    try {
        engine_->Read([&](SqlTx& tx) { status = fn(tx); });
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("storage: ") + what + " failed: " + e.what());
        return StorageStatus::Failed;
    }
    return status;
}

// Where the engine has a lock suffix, the account row stays locked until the caller's transaction
// ends, so a withdrawal cannot slip in between this check and the writes that follow. Call it
// inside a write transaction. A missing account counts as inactive, and banned_at is not
// considered.
bool SqlStorage::AccountActive(SqlTx& tx, int64_t accountId) {
    auto rows = tx.Query("SELECT withdrawn_at FROM accounts WHERE id = $1" + lock_, {accountId});
    return !rows.empty() && rows[0].IsNull(0);
}

// Reports a failure by its result alone and logs nothing, unlike RunRead.
bool SqlStorage::Ping() {
    try {
        bool ok = false;
        engine_->Read([&](SqlTx& tx) { ok = !tx.Query("SELECT 1", {}).empty(); });
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

// [SECTION] meta

std::optional<std::string> SqlStorage::PutMetaIfAbsent(const std::string& key, const std::string& value) {
    // The insert gives way to an existing key and the read then returns whatever is stored, so the
    // first writer wins. If two processes offer "A" and "B" and "A" is stored first, both get "A".
    // Callers must go on with the returned value, not with their own; nullopt means the storage
    // failed.
    std::optional<std::string> out;
    auto st = RunWrite("meta", [&](SqlTx& tx) {
        tx.Exec("INSERT INTO meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING", {key, value});
        auto rows = tx.Query("SELECT value FROM meta WHERE key = $1", {key});
        if (rows.empty()) return StorageStatus::Failed;
        out = rows[0].Text(0);
        return StorageStatus::Ok;
    });
    if (st != StorageStatus::Ok) return std::nullopt;
    return out;
}

// An empty result means the key is absent; a failed read throws instead.
std::optional<std::string> SqlStorage::GetMeta(const std::string& key) {
    std::optional<std::string> out;
    ReadOrThrow("meta", [&](SqlTx& tx) {
        auto rows = tx.Query("SELECT value FROM meta WHERE key = $1", {key});
        if (!rows.empty()) out = rows[0].Text(0);
        return StorageStatus::Ok;
    });
    return out;
}

StorageStatus SqlStorage::SetMeta(const std::string& key, const std::string& value) {
    // Overwrites an existing value, where PutMetaIfAbsent keeps it.
    return RunWrite("meta", [&](SqlTx& tx) {
        tx.Exec("INSERT INTO meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {key, value});
        return StorageStatus::Ok;
    });
}

// [SECTION] accounts

StorageStatus SqlStorage::CreateAccount(Account& account, const Session* session) {
    // The account and its first session are written in one transaction, so a failed session insert
    // leaves no account behind that nobody can sign in to.
    return RunWrite("create account", [&](SqlTx& tx) {
        auto rows = tx.Query(
            "INSERT INTO accounts (in_date, nickname, subscription_type, federation_id, guest_id, "
            "guest_secret_hash, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
            {account.inDate, NullIfEmpty(account.nickname), account.subscriptionType,
             NullIfEmpty(account.federationId), NullIfEmpty(account.guestId), NullIfEmpty(account.guestSecretHash),
             account.createdAt});
        if (rows.empty()) return StorageStatus::Failed;
        // The caller's account gets its id before the commit, so the id means something only when
        // the method returns Ok.
        account.id = rows[0].Int(0);
        // The session row takes the id just generated; session->accountId is not read, as the
        // caller could not know it yet.
        if (session) {
            tx.Exec(
                "INSERT INTO sessions (id, account_id, refresh_hash, expires_at, created_at, revoked) "
                "VALUES ($1, $2, $3, $4, $5, 0)",
                {session->id, account.id, session->refreshHash, session->expiresAt, session->createdAt});
        }
        return StorageStatus::Ok;
    });
}

// Withdrawn and banned accounts are returned as well, so the caller must look at the flags before
// acting on the result.
std::optional<Account> SqlStorage::FindAccount(int64_t id) {
    std::optional<Account> out;
    ReadOrThrow("find account", [&](SqlTx& tx) {
        auto rows = tx.Query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1", {id});
        if (!rows.empty()) out = ReadAccount(rows[0]);
        return StorageStatus::Ok;
    });
    return out;
}

// Withdrawn accounts are left out by the query, but a banned one is still found, with its flag
// set.
std::optional<Account> SqlStorage::FindAccountByGuestId(const std::string& guestId) {
    std::optional<Account> out;
    ReadOrThrow("find guest", [&](SqlTx& tx) {
        auto rows = tx.Query(std::string("SELECT ") + kAccountColumns +
                                 " FROM accounts WHERE guest_id = $1 AND withdrawn_at IS NULL",
                             {guestId});
        if (!rows.empty()) out = ReadAccount(rows[0]);
        return StorageStatus::Ok;
    });
    return out;
}

// An identifier is matched together with its type, because two providers may hand out the same
// string for different people.
std::optional<Account> SqlStorage::FindAccountByFederation(const std::string& type, const std::string& federationId) {
    std::optional<Account> out;
    ReadOrThrow("find federation", [&](SqlTx& tx) {
        auto rows = tx.Query(std::string("SELECT ") + kAccountColumns +
                                 " FROM accounts WHERE subscription_type = $1 AND federation_id = $2 AND "
                                 "withdrawn_at IS NULL",
                             {type, federationId});
        if (!rows.empty()) out = ReadAccount(rows[0]);
        return StorageStatus::Ok;
    });
    return out;
}

// There is no test for withdrawal because WithdrawAccount clears the nickname, which frees it. The
// answer can be out of date by the time a name is written, since SetNickname runs in its own
// transaction.
bool SqlStorage::NicknameTaken(const std::string& nickname) {
    bool taken = false;
    ReadOrThrow("nickname", [&](SqlTx& tx) {
        taken = !tx.Query("SELECT 1 FROM accounts WHERE nickname = $1", {nickname}).empty();
        return StorageStatus::Ok;
    });
    return taken;
}

// Zero changed rows means the account is missing or withdrawn. If the database refuses the name
// through a constraint, RunWrite returns Conflict.
StorageStatus SqlStorage::SetNickname(int64_t accountId, const std::string& nickname) {
    return RunWrite("set nickname", [&](SqlTx& tx) {
        auto n = tx.Exec("UPDATE accounts SET nickname = $2 WHERE id = $1 AND withdrawn_at IS NULL", {accountId, nickname});
        return n == 1 ? StorageStatus::Ok : StorageStatus::NotFound;
    });
}

// The account keeps its id, so its rows, scores and sessions stay attached. The guest credentials
// are cleared in the same statement, which ends guest sign-in for it. An account already converted
// no longer has the type 'customSignUp', so a second call changes nothing and returns NotFound.
StorageStatus SqlStorage::ConvertToFederation(int64_t accountId, const std::string& type,
                                              const std::string& federationId) {
    return RunWrite("convert account", [&](SqlTx& tx) {
        auto n = tx.Exec(
            "UPDATE accounts SET subscription_type = $2, federation_id = $3, guest_id = NULL, guest_secret_hash = NULL "
            "WHERE id = $1 AND subscription_type = 'customSignUp' AND withdrawn_at IS NULL",
            {accountId, type, federationId});
        return n == 1 ? StorageStatus::Ok : StorageStatus::NotFound;
    });
}

// The account row itself stays, marked with the time and reason, while its identifiers and most of
// its data go. It all happens in one transaction, so no half-withdrawn account can be seen.
// keepTables names the tables whose rows survive.
StorageStatus SqlStorage::WithdrawAccount(int64_t accountId, const std::string& reason, const std::string& when,
                                          const std::vector<std::string>& keepTables) {
    return RunWrite("withdraw account", [&](SqlTx& tx) {
        // Also makes a repeated call return NotFound, which keeps the first time and reason.
        if (!AccountActive(tx, accountId)) return StorageStatus::NotFound;
        tx.Exec(
            "UPDATE accounts SET withdrawn_at = $2, withdraw_reason = $3, nickname = NULL, guest_id = NULL, "
            "guest_secret_hash = NULL, federation_id = NULL WHERE id = $1",
            {accountId, when, reason});
        // The tables come from the rows the player has, not from a fixed list. With keepTables =
        // {"public_userdata"}, a player with rows in userdata and public_userdata loses just those
        // in userdata. The query result is complete before the loop starts, so the deletes do not
        // disturb it.
        for (auto& row : tx.Query("SELECT DISTINCT table_name FROM user_rows WHERE owner_id = $1", {accountId})) {
            const std::string& table = row.Text(0);
            if (std::find(keepTables.begin(), keepTables.end(), table) != keepTables.end()) continue;
            tx.Exec("DELETE FROM user_rows WHERE owner_id = $1 AND table_name = $2", {accountId, table});
        }
        tx.Exec("DELETE FROM scores WHERE owner_id = $1", {accountId});
        tx.Exec("DELETE FROM push_tokens WHERE owner_id = $1", {accountId});
        // Sessions are marked, not deleted, so a later refresh is answered as Revoked until
        // PurgeSessions removes the row.
        tx.Exec("UPDATE sessions SET revoked = 1 WHERE account_id = $1", {accountId});
        return StorageStatus::Ok;
    });
}

// Like FindAccount, this also returns withdrawn and banned accounts.
std::optional<Account> SqlStorage::FindAccountByInDate(const std::string& inDate) {
    std::optional<Account> out;
    ReadOrThrow("find account", [&](SqlTx& tx) {
        auto rows = tx.Query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE in_date = $1", {inDate});
        if (!rows.empty()) out = ReadAccount(rows[0]);
        return StorageStatus::Ok;
    });
    return out;
}

// Banning again overwrites the time and reason. On an unban both arguments are ignored and the two
// columns are cleared.
StorageStatus SqlStorage::SetBanned(int64_t accountId, bool banned, const std::string& reason, const std::string& when) {
    return RunWrite("ban", [&](SqlTx& tx) {
        auto n = banned ? tx.Exec("UPDATE accounts SET banned_at = $2, ban_reason = $3 WHERE id = $1", {accountId, when, reason})
                        : tx.Exec("UPDATE accounts SET banned_at = NULL, ban_reason = NULL WHERE id = $1", {accountId});
        if (n != 1) return StorageStatus::NotFound;
        // Done in the same transaction as the ban, so the player's sessions end with it. Lifting
        // the ban does not bring them back; the player has to sign in again.
        if (banned) tx.Exec("UPDATE sessions SET revoked = 1 WHERE account_id = $1", {accountId});
        return StorageStatus::Ok;
    });
}

StorageStatus SqlStorage::RevokeAllSessions(int64_t accountId, int64_t& ended) {
    ended = 0;
    return RunWrite("end sessions", [&](SqlTx& tx) {
        // The account is looked up separately so that one with no open sessions gives Ok with
        // ended = 0, and NotFound is kept for an unknown id.
        if (tx.Query("SELECT 1 FROM accounts WHERE id = $1", {accountId}).empty()) return StorageStatus::NotFound;
        // The test on revoked makes the count cover sessions ended by this call and not those
        // ended before.
        ended = tx.Exec("UPDATE sessions SET revoked = 1 WHERE account_id = $1 AND revoked = 0", {accountId});
        return StorageStatus::Ok;
    });
}

StorageStatus SqlStorage::PurgeSessions(int64_t now, int64_t& deleted) {
    deleted = 0;
    return RunWrite("purge sessions", [&](SqlTx& tx) {
        // A session whose expiry equals now is kept, in line with SessionActive and RotateRefresh,
        // which still accept it at that second. Once a revoked row is gone, its refresh token is
        // answered as Unknown instead of Revoked.
        deleted = tx.Exec("DELETE FROM sessions WHERE expires_at < $1 OR revoked <> 0", {now});
        return StorageStatus::Ok;
    });
}

// [SECTION] sessions

StorageStatus SqlStorage::CreateSession(const Session& s) {
    return RunWrite("create session", [&](SqlTx& tx) {
        // The check and the insert share a transaction, so a withdrawal running at the same time
        // cannot leave a new open session behind: it either comes first and is seen here, or comes
        // later and revokes this one.
        if (!AccountActive(tx, s.accountId)) return StorageStatus::NotFound;
        tx.Exec(
            "INSERT INTO sessions (id, account_id, refresh_hash, expires_at, created_at, revoked) "
            "VALUES ($1, $2, $3, $4, $5, 0)",
            {s.id, s.accountId, s.refreshHash, s.expiresAt, s.createdAt});
        return StorageStatus::Ok;
    });
}

// Exchanges the presented refresh token for a new one by comparing hashes, and tells the caller
// through the outcome why a token was refused. accountId is filled for a session that was found,
// even a refused one, and is left alone for an unknown one.
RefreshOutcome SqlStorage::RotateRefresh(const std::string& sessionId, const std::string& presentedHash,
                                         const std::string& newHash, int64_t newExpiresAt, int64_t now,
                                         int64_t& accountId) {
    RefreshOutcome outcome = RefreshOutcome::Failed;
    // The outcome of a refused refresh must be kept (a reused token revokes
    // its session), so this transaction commits in every case it decides.
    auto st = RunWrite("refresh", [&](SqlTx& tx) {
        // The row is locked, or writes are serialised, so two calls with the same token run one
        // after the other: the first rotates it and the second finds a different hash and gets
        // Reused.
        auto rows = tx.Query(
            "SELECT account_id, refresh_hash, expires_at, revoked FROM sessions WHERE id = $1" + lock_, {sessionId});
        if (rows.empty()) {
            outcome = RefreshOutcome::Unknown;
            return StorageStatus::Ok;
        }
        const SqlRow& r = rows[0];
        accountId = r.Int(0);
        // Tested first, so an ended session reports Revoked whatever token or expiry comes with
        // it.
        if (r.Int(3) != 0) {
            outcome = RefreshOutcome::Revoked;
        } else if (r.Text(1) != presentedHash) {
            // A hash that differs means the token is not the session's current one. After token A
            // was exchanged for B, presenting A ends the session, and B is then refused as Revoked
            // too.
            tx.Exec("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
            outcome = RefreshOutcome::Reused;
        } else if (r.Int(2) < now) {
            tx.Exec("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
            outcome = RefreshOutcome::Expired;
        } else if (!AccountActive(tx, accountId)) {
            // A withdrawn or missing account is reported as Revoked; the outcome does not tell it
            // apart from an ended session.
            tx.Exec("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
            outcome = RefreshOutcome::Revoked;
        } else {
            // The session keeps its id. Replacing the hash makes the presented token useless, and
            // the new expiry lets a session in regular use go on.
            tx.Exec("UPDATE sessions SET refresh_hash = $2, expires_at = $3 WHERE id = $1",
                    {sessionId, newHash, newExpiresAt});
            outcome = RefreshOutcome::Rotated;
        }
        return StorageStatus::Ok;
    });
    // The outcome is set before the commit, so it counts only if the commit worked; otherwise the
    // caller could hand out a token whose hash was not stored.
    return st == StorageStatus::Ok ? outcome : RefreshOutcome::Failed;
}

// Revoking a session that is already revoked still matches its row and returns Ok; NotFound means
// there is no such row.
StorageStatus SqlStorage::RevokeSession(const std::string& sessionId) {
    return RunWrite("revoke session", [&](SqlTx& tx) {
        auto n = tx.Exec("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
        return n == 1 ? StorageStatus::Ok : StorageStatus::NotFound;
    });
}

// Gives three answers: true, false for an unknown, ended or expired session, and nullopt when the
// storage failed, so that an outage is not mistaken for a sign-out. The account is not read,
// because withdrawing or banning it revokes its sessions.
std::optional<bool> SqlStorage::SessionActive(const std::string& sessionId, int64_t now) {
    bool active = false;
    try {
        engine_->ReadOne([&](SqlTx& tx) {
            auto rows = tx.Query("SELECT revoked, expires_at FROM sessions WHERE id = $1", {sessionId});
            active = !rows.empty() && rows[0].Int(0) == 0 && rows[0].Int(1) >= now;
        });
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("storage: session failed: ") + e.what());
        return std::nullopt;
    }
    return active;
}

// [SECTION] rows

StorageStatus SqlStorage::ListRows(const std::string& table, std::optional<int64_t> owner,
                                   const std::string& afterInDate, int limit, Page& out) {
    // Pages by position, not by offset: the caller passes the last in_date it received, and rows
    // added or removed before that point do not shift the next page. Without an owner the whole
    // table is listed, in the same order.
    out = Page{};
    return RunRead("list rows", [&](SqlTx& tx) {
        std::vector<SqlRow> rows;
        if (owner) {
            rows = tx.Query(
                "SELECT in_date, owner_id, data FROM user_rows WHERE owner_id = $1 AND table_name = $2 AND "
                "in_date > $3 ORDER BY in_date LIMIT $4",
                {*owner, table, afterInDate, limit + 1});
        } else {
            rows = tx.Query(
                "SELECT in_date, owner_id, data FROM user_rows WHERE table_name = $1 AND in_date > $2 "
                "ORDER BY in_date LIMIT $3",
                {table, afterInDate, limit + 1});
        }
        for (auto& r : rows) {
            // The queries ask for limit + 1 rows, and the extra one shows that more exist without
            // a second query. With limit 2 and three matching rows, two are returned and more is
            // true; with two matching rows, more stays false.
            if (static_cast<int>(out.rows.size()) == limit) {
                out.more = true;
                break;
            }
            out.rows.push_back(StoredRow{r.Text(0), r.Int(1), r.Text(2)});
        }
        return StorageStatus::Ok;
    });
}

StorageStatus SqlStorage::InsertRow(const std::string& table, const StoredRow& row, int maxRowsPerOwner) {
    return RunWrite("insert row", [&](SqlTx& tx) {
        if (!AccountActive(tx, row.ownerId)) return StorageStatus::NotFound;
        // The account row was locked by AccountActive, so two inserts for one player cannot both
        // pass this count. With a limit of 100, a player with 99 rows may add one and a player
        // with 100 gets LimitReached.
        auto count = tx.Query("SELECT count(*) FROM user_rows WHERE owner_id = $1 AND table_name = $2",
                              {row.ownerId, table});
        if (!count.empty() && count[0].Int(0) >= maxRowsPerOwner) return StorageStatus::LimitReached;
        // An in_date already used in this table changes zero rows, which is returned as Conflict
        // and leaves the existing row as it was.
        auto n = tx.Exec(
            "INSERT INTO user_rows (table_name, in_date, owner_id, data) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (table_name, in_date) DO NOTHING",
            {table, row.inDate, row.ownerId, row.data});
        return n == 1 ? StorageStatus::Ok : StorageStatus::Conflict;
    });
}

// Reads a row, lets mutate edit its data in place and writes it back, all in the caller's
// transaction so that UpdateScore can add its own statement. owner restricts the call to that
// player's rows, and nullopt allows a row of another player. actingAccount is the one making the
// change and must not be withdrawn.
StorageStatus SqlStorage::MutateRow(SqlTx& tx, const std::string& table, const std::string& inDate,
                                    std::optional<int64_t> owner, int64_t actingAccount, const RowMutation& mutate) {
    // One round trip reads (and locks) the row and the acting account.
    auto rows = tx.Query(
        "SELECT r.owner_id, r.data, a.withdrawn_at FROM user_rows r, accounts a "
        "WHERE r.table_name = $1 AND r.in_date = $2 AND a.id = $3" + lock_,
        {table, inDate, actingAccount});
    if (rows.empty() || !rows[0].IsNull(2)) return StorageStatus::NotFound;
    // Another player's row gets the same answer as a missing one, so the caller cannot tell the
    // two apart.
    if (owner && rows[0].Int(0) != *owner) return StorageStatus::NotFound;
    std::string data = rows[0].Text(1);
    // mutate sees the data as locked above, so an edit based on the old value, such as adding a
    // step to a number, does not lose a change made meanwhile. Returning false leaves the row
    // untouched.
    if (!mutate(data)) return StorageStatus::Rejected;
    tx.Exec("UPDATE user_rows SET data = $3 WHERE table_name = $1 AND in_date = $2", {table, inDate, data});
    return StorageStatus::Ok;
}

StorageStatus SqlStorage::UpdateRow(const std::string& table, const std::string& inDate,
                                    std::optional<int64_t> owner, int64_t actingAccount, const RowMutation& mutate) {
    return RunWrite("update row", [&](SqlTx& tx) { return MutateRow(tx, table, inDate, owner, actingAccount, mutate); });
}

StorageStatus SqlStorage::SetColumns(const std::string& table, const std::string& inDate, int64_t owner,
                                     const std::string& columnsJson, size_t maxRowBytes) {
    // Parsed without exceptions and before the transaction is opened, so malformed text or
    // anything but an object is refused without touching the database.
    platform::Json columns = platform::Json::parse(columnsJson, nullptr, false);
    if (!columns.is_object()) return StorageStatus::Rejected;
    // The player is both owner and acting account, so this changes a player's own rows. A merge
    // that returns false comes back as Rejected.
    return UpdateRow(table, inDate, owner, owner,
                     [&](std::string& data) { return MergeColumns(data, columns, maxRowBytes); });
}

// [SECTION] rankings

StorageStatus SqlStorage::CreateRanking(const Ranking& r) {
    // A plain insert: if it breaks a constraint, the caller gets Conflict through RunWrite and the
    // existing ranking is not changed.
    return RunWrite("create ranking", [&](SqlTx& tx) {
        tx.Exec("INSERT INTO rankings (uuid, table_name, column_name) VALUES ($1, $2, $3)", {r.uuid, r.table, r.column});
        return StorageStatus::Ok;
    });
}

// An empty result means there is no such ranking; a storage failure throws.
std::optional<Ranking> SqlStorage::FindRanking(const std::string& uuid) {
    std::optional<Ranking> out;
    ReadOrThrow("find ranking", [&](SqlTx& tx) {
        auto rows = tx.Query("SELECT uuid, table_name, column_name FROM rankings WHERE uuid = $1", {uuid});
        if (!rows.empty()) out = Ranking{rows[0].Text(0), rows[0].Text(1), rows[0].Text(2)};
        return StorageStatus::Ok;
    });
    return out;
}

std::vector<Ranking> SqlStorage::ListRankings() {
    std::vector<Ranking> out;
    ReadOrThrow("list rankings", [&](SqlTx& tx) {
        for (auto& r : tx.Query("SELECT uuid, table_name, column_name FROM rankings ORDER BY uuid", {}))
            out.push_back(Ranking{r.Text(0), r.Text(1), r.Text(2)});
        return StorageStatus::Ok;
    });
    return out;
}

// Changes the player's row and the score in one transaction, so the two cannot drift apart. The
// latest score replaces the old one even when it is lower. For example, a player with 500 at seq 7
// who sends 500 with seq 12 keeps seq 7, while sending 600 takes seq 12 and places the player
// behind those who reached 600 earlier.
StorageStatus SqlStorage::UpdateScore(const Ranking& ranking, const std::string& inDate, int64_t owner,
                                      int64_t score, int64_t seq, const RowMutation& mutate) {
    return RunWrite("update score", [&](SqlTx& tx) {
        auto st = MutateRow(tx, ranking.table, inDate, owner, owner, mutate);
        // A refused or missing row stops here, before the score is written.
        if (st != StorageStatus::Ok) return st;
        // An unchanged score keeps its place among equal scores.
        tx.Exec(
            "INSERT INTO scores (ranking_uuid, owner_id, score, seq) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (ranking_uuid, owner_id) DO UPDATE SET score = excluded.score, "
            "seq = CASE WHEN scores.score = excluded.score THEN scores.seq ELSE excluded.seq END",
            {ranking.uuid, owner, score, seq});
        return StorageStatus::Ok;
    });
}

StorageStatus SqlStorage::MyRank(const std::string& uuid, int64_t owner, RankEntry& out, int64_t& total) {
    return RunRead("my rank", [&](SqlTx& tx) {
        auto mine = tx.Query("SELECT score, seq FROM scores WHERE ranking_uuid = $1 AND owner_id = $2", {uuid, owner});
        // NotFound means the player has no score in this ranking, which differs from Failed, a
        // storage error.
        if (mine.empty()) return StorageStatus::NotFound;
        int64_t score = mine[0].Int(0), seq = mine[0].Int(1);
        // Counts the entries ahead, using the order of RankPage: higher score, then lower seq,
        // then lower owner_id. The two must change together, or a player's own rank would disagree
        // with the list. With scores 900, 700 (seq 3) and 700 (seq 5), the last player has two
        // ahead and gets rank 3; equal scores do not share a rank.
        auto ahead = tx.Query(
            "SELECT count(*) FROM scores WHERE ranking_uuid = $1 AND (score > $2 OR (score = $2 AND "
            "(seq < $3 OR (seq = $3 AND owner_id < $4))))",
            {uuid, score, seq, owner});
        auto count = tx.Query("SELECT count(*) FROM scores WHERE ranking_uuid = $1", {uuid});
        auto acc = tx.Query("SELECT nickname, in_date FROM accounts WHERE id = $1", {owner});
        out = RankEntry{};
        out.ownerId = owner;
        out.score = score;
        out.rank = (ahead.empty() ? 0 : ahead[0].Int(0)) + 1;
        if (!acc.empty()) {
            out.nickname = acc[0].Text(0);
            out.ownerInDate = acc[0].Text(1);
        }
        total = count.empty() ? 0 : count[0].Int(0);
        return StorageStatus::Ok;
    });
}

StorageStatus SqlStorage::RankPage(const std::string& uuid, int64_t offset, int limit, std::vector<RankEntry>& out,
                                   int64_t& total) {
    out.clear();
    return RunRead("rank page", [&](SqlTx& tx) {
        // The sort ends with owner_id so that entries equal in score and seq keep a fixed order;
        // otherwise one could appear on two pages or on none.
        auto rows = tx.Query(
            "SELECT s.owner_id, s.score, a.nickname, a.in_date FROM scores s JOIN accounts a ON a.id = s.owner_id "
            "WHERE s.ranking_uuid = $1 ORDER BY s.score DESC, s.seq, s.owner_id LIMIT $2 OFFSET $3",
            {uuid, limit, offset});
        // Ranks follow from the position in the whole list: with offset 20 the first entry gets
        // 21. Ties get different ranks, as in MyRank.
        int64_t rank = offset;
        for (auto& r : rows) {
            RankEntry e;
            e.ownerId = r.Int(0);
            e.score = r.Int(1);
            e.nickname = r.Text(2);
            e.ownerInDate = r.Text(3);
            e.rank = ++rank;
            out.push_back(std::move(e));
        }
        // Counts the whole ranking and not the page, so a page past the end is empty but still
        // reports the total.
        auto count = tx.Query("SELECT count(*) FROM scores WHERE ranking_uuid = $1", {uuid});
        total = count.empty() ? 0 : count[0].Int(0);
        return StorageStatus::Ok;
    });
}

// [SECTION] charts

StorageStatus SqlStorage::ImportChart(const std::string& name, const std::string& rowsJson, int64_t rowCount,
                                      const std::string& when, int64_t& fileId) {
    return RunWrite("import chart", [&](SqlTx& tx) {
        // An import adds a new version under its own file_id and leaves earlier ones of the same
        // name in place, so a reader that holds an older id can still fetch it.
        auto rows = tx.Query(
            "INSERT INTO charts (chart_name, rows_json, row_count, created_at) VALUES ($1, $2, $3, $4) "
            "RETURNING file_id",
            {name, rowsJson, rowCount, when});
        if (rows.empty()) return StorageStatus::Failed;
        // Set before the commit, so the id is usable only when the method returns Ok.
        fileId = rows[0].Int(0);
        return StorageStatus::Ok;
    });
}

std::vector<ChartInfo> SqlStorage::ListCharts() {
    std::vector<ChartInfo> out;
    ReadOrThrow("list charts", [&](SqlTx& tx) {
        // Lists the newest version of each chart, taken as the one with the highest file_id. If
        // "items" was stored as 3 and 8, the list shows just 8.
        auto rows = tx.Query(
            "SELECT c.chart_name, c.file_id, c.row_count FROM charts c WHERE c.file_id = "
            "(SELECT max(d.file_id) FROM charts d WHERE d.chart_name = c.chart_name) ORDER BY c.chart_name",
            {});
        for (auto& r : rows) out.push_back(ChartInfo{r.Text(0), r.Int(1), r.Int(2)});
        return StorageStatus::Ok;
    });
    return out;
}

// Looks up one version by its id, not the newest one of a name; ListCharts supplies the current
// ids.
std::optional<std::string> SqlStorage::ChartRows(int64_t fileId) {
    std::optional<std::string> out;
    ReadOrThrow("chart rows", [&](SqlTx& tx) {
        auto rows = tx.Query("SELECT rows_json FROM charts WHERE file_id = $1", {fileId});
        if (!rows.empty()) out = rows[0].Text(0);
        return StorageStatus::Ok;
    });
    return out;
}

// [SECTION] notices and events

StorageStatus SqlStorage::AddPost(const std::string& kind, const std::string& inDate, const std::string& data) {
    return RunWrite("add post", [&](SqlTx& tx) {
        tx.Exec("INSERT INTO posts (kind, in_date, data) VALUES ($1, $2, $3)", {kind, inDate, data});
        return StorageStatus::Ok;
    });
}

// The kind is part of the match, so the in_date of an event cannot remove a notice.
StorageStatus SqlStorage::RemovePost(const std::string& kind, const std::string& inDate) {
    return RunWrite("remove post", [&](SqlTx& tx) {
        auto n = tx.Exec("DELETE FROM posts WHERE kind = $1 AND in_date = $2", {kind, inDate});
        return n == 1 ? StorageStatus::Ok : StorageStatus::NotFound;
    });
}

// Lists the newest first, so the cursor runs backwards: the caller passes the last in_date it
// received and gets older posts. An empty cursor starts at the newest. One row beyond limit is
// read to set more, as in ListRows.
StorageStatus SqlStorage::ListPosts(const std::string& kind, const std::string& beforeInDate, int limit, Page& out) {
    out = Page{};
    return RunRead("list posts", [&](SqlTx& tx) {
        auto rows = tx.Query(
            "SELECT in_date, data FROM posts WHERE kind = $1 AND ($2 = '' OR in_date < $2) "
            "ORDER BY in_date DESC LIMIT $3",
            {kind, beforeInDate, limit + 1});
        for (auto& r : rows) {
            if (static_cast<int>(out.rows.size()) == limit) {
                out.more = true;
                break;
            }
            // Posts belong to no player, so the owner is filled with 0.
            out.rows.push_back(StoredRow{r.Text(0), 0, r.Text(1)});
        }
        return StorageStatus::Ok;
    });
}

// [SECTION] logs and push

StorageStatus SqlStorage::InsertGameLog(int64_t owner, const std::string& logType, const std::string& data,
                                        const std::string& inDate, int keepNewest) {
    return RunWrite("game log", [&](SqlTx& tx) {
        if (!AccountActive(tx, owner)) return StorageStatus::NotFound;
        // The new log goes in before the trim, so it counts among those kept. With keepNewest = 3
        // and ids 1 to 4, skipping three from the newest lands on id 1, and ids up to 1 are
        // deleted. With three or fewer logs the subquery yields NULL and nothing is deleted. The
        // lower bound of 1 keeps the new log even if the setting is 0.
        tx.Exec("INSERT INTO game_logs (owner_id, log_type, data, in_date) VALUES ($1, $2, $3, $4)",
                {owner, logType, data, inDate});
        // The owner's logs beyond the newest keepNewest go (the account row
        // is locked, so the owner's logs do not change meanwhile).
        tx.Exec(
            "DELETE FROM game_logs WHERE owner_id = $1 AND id <= (SELECT id FROM game_logs WHERE owner_id = $1 "
            "ORDER BY id DESC LIMIT 1 OFFSET $2)",
            {owner, std::max(1, keepNewest)});
        return StorageStatus::Ok;
    });
}

int64_t SqlStorage::GameLogCount(int64_t owner) {
    int64_t n = 0;
    ReadOrThrow("game logs", [&](SqlTx& tx) {
        auto rows = tx.Query("SELECT count(*) FROM game_logs WHERE owner_id = $1", {owner});
        n = rows.empty() ? 0 : rows[0].Int(0);
        return StorageStatus::Ok;
    });
    return n;
}

// Holds one token per player: registering another device replaces the token, platform and time of
// the previous one.
StorageStatus SqlStorage::PutPushToken(int64_t owner, const std::string& token, const std::string& platform,
                                       const std::string& when) {
    return RunWrite("push token", [&](SqlTx& tx) {
        if (!AccountActive(tx, owner)) return StorageStatus::NotFound;
        tx.Exec(
            "INSERT INTO push_tokens (owner_id, token, platform, updated_at) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (owner_id) DO UPDATE SET token = excluded.token, platform = excluded.platform, "
            "updated_at = excluded.updated_at",
            {owner, token, platform, when});
        return StorageStatus::Ok;
    });
}

// Deleting a token that does not exist still returns Ok, so the call can be repeated, unlike
// RemovePost, which reports NotFound.
StorageStatus SqlStorage::DeletePushToken(int64_t owner) {
    return RunWrite("push token", [&](SqlTx& tx) {
        tx.Exec("DELETE FROM push_tokens WHERE owner_id = $1", {owner});
        return StorageStatus::Ok;
    });
}

// An empty result means the player has registered no token; a failed read throws
// StorageUnavailable.
std::optional<std::string> SqlStorage::PushToken(int64_t owner) {
    std::optional<std::string> out;
    ReadOrThrow("push token", [&](SqlTx& tx) {
        auto rows = tx.Query("SELECT token FROM push_tokens WHERE owner_id = $1", {owner});
        if (!rows.empty()) out = rows[0].Text(0);
        return StorageStatus::Ok;
    });
    return out;
}

}  // namespace server
