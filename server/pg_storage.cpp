/*
 * Runs the storage's SQL on PostgreSQL through a pool of libpqxx connections. Write, Read and
 * ReadOne all go through Run, which borrows a connection, hands the given function a PgTx on it
 * and gives the connection back. Statements are prepared once per connection and found again by
 * their SQL text. Database errors caught in Run leave as SqlError.
 */
#include "server/pg_storage.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "server/schema.h"
#include "server/sql.h"
#include "server/sql_storage.h"

namespace server {
namespace {



// Prepared statements belong to the server session, so the map must go when its connection goes;
// broken tells Give to drop both.
struct PgConn {
    std::unique_ptr<pqxx::connection> conn;
    std::unordered_map<std::string, std::string> prepared;  // sql -> statement name
    bool broken = false;
};

class PgTx : public SqlTx {
public:
    PgTx(PgConn& c, pqxx::transaction_base& w) : c_(c), w_(w) {}

    std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params) override {
        pqxx::result r = Run(sql, params);
        std::vector<SqlRow> out;
        out.reserve(r.size());
        for (const auto& row : r) {
            SqlRow o;
            o.cells.reserve(row.size());
            for (const auto& f : row) {
                // SQL NULL becomes an empty optional, which keeps it apart from an empty text.
                if (f.is_null())
                    o.cells.emplace_back(std::nullopt);
                else
                    o.cells.emplace_back(std::string(f.c_str(), f.size()));
            }
            out.push_back(std::move(o));
        }
        return out;
    }
    int64_t Exec(const std::string& sql, const SqlParams& params) override {
        return static_cast<int64_t>(Run(sql, params).affected_rows());
    }
    void Script(const std::string& sql) override { w_.exec(sql); }

private:
    pqxx::result Run(const std::string& sql, const SqlParams& params) {
        auto it = c_.prepared.find(sql);
        if (it == c_.prepared.end()) {
            // Names run s0, s1, s2 by the map's size, unique because entries are not removed. The
            // entry is added after prepare succeeds, so a rejected statement is not remembered.
            std::string name = "s" + std::to_string(c_.prepared.size());
            c_.conn->prepare(name, sql);
            it = c_.prepared.emplace(sql, name).first;
        }
        // texts owns the strings that ptrs points to, so it has its full size from the start:
        // growing would move them. A pointer left null is sent as SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> ptrs(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            if (v.kind == SqlValue::Kind::Null) continue;
            texts[i] = v.kind == SqlValue::Kind::Int ? std::to_string(v.i) : v.s;
            ptrs[i] = texts[i].c_str();
        }
        return w_.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(ptrs));
    }
    PgConn& c_;
    pqxx::transaction_base& w_;
};

class PgEngine : public SqlEngine {
public:
    bool Open(const PgOptions& o) {
        opts_ = o;
        try {
            // One connection is opened now so that a wrong address fails at start; Borrow opens
            // the others on demand.
            free_.push_back(Connect());
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("storage: cannot open postgresql database: ") + e.what());
            return false;
        }
        total_ = 1;
        return true;
    }

    std::string Name() const override { return "postgresql"; }
    // A row lock lasts until its transaction ends, so this suffix is of no use in ReadOne, where a
    // statement commits by itself.
    std::string LockSuffix() const override { return " FOR UPDATE"; }

    void Write(const std::function<void(SqlTx&)>& fn) override { Run(fn); }
    void Read(const std::function<void(SqlTx&)>& fn) override { Run(fn); }
    void ReadOne(const std::function<void(SqlTx&)>& fn) override { Run(fn, true); }

private:
    std::unique_ptr<PgConn> Connect() {
        auto c = std::make_unique<PgConn>();
        c->conn = std::make_unique<pqxx::connection>(opts_.url);
        return c;
    }

    std::unique_ptr<PgConn> Borrow() {
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            if (!free_.empty()) {
                auto c = std::move(free_.back());
                free_.pop_back();
                return c;
            }
            if (total_ < opts_.connections) {
                // The place is counted before the lock is released, so threads connecting together
                // cannot pass the limit, and a slow connect does not hold up the pool. A failure
                // returns the place and wakes a waiter to try for it.
                ++total_;
                lock.unlock();
                try {
                    return Connect();
                } catch (...) {
                    lock.lock();
                    --total_;
                    cv_.notify_one();
                    throw;
                }
            }
            cv_.wait(lock);
        }
    }

    void Give(std::unique_ptr<PgConn> c) {
        std::lock_guard<std::mutex> lock(mu_);
        // A lost connection frees its place instead of going back to the list, and the woken
        // waiter can open a new one.
        if (c->broken || !c->conn->is_open())
            --total_;
        else
            free_.push_back(std::move(c));
        cv_.notify_one();
    }

    void Run(const std::function<void(SqlTx&)>& fn, bool autocommit = false) {
        std::unique_ptr<PgConn> c;
        try {
            c = Borrow();
        } catch (const std::exception& e) {
            throw SqlError(false, std::string("cannot connect: ") + e.what());
        }
        // Gives the connection back on return and on throw. The transaction lives in the try block
        // below, so it has ended, and broken has been set, before this destructor runs.
        struct Back {
            PgEngine* e;
            std::unique_ptr<PgConn>& c;
            ~Back() { e->Give(std::move(c)); }
        } back{this, c};
        try {
            if (autocommit) {
                pqxx::nontransaction w(*c->conn);
                PgTx tx(*c, w);
                fn(tx);
            } else {
                pqxx::work w(*c->conn);
                PgTx tx(*c, w);
                fn(tx);
                // When fn throws, commit is not reached and the destructor of w rolls the work
                // back.
                w.commit();
            }
        } catch (const pqxx::integrity_constraint_violation& e) {
            // This type derives from sql_error, so its handler must come first; true marks a
            // constraint clash.
            throw SqlError(true, e.what());
        } catch (const pqxx::broken_connection& e) {
            c->broken = true;
            throw SqlError(false, e.what());
        } catch (const pqxx::in_doubt_error& e) {
            // The connection was lost during the commit, so it is unknown whether the work was
            // saved.
            c->broken = true;
            throw SqlError(false, e.what());
        } catch (const pqxx::sql_error& e) {
            throw SqlError(false, e.what());
        }
    }

    PgOptions opts_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<PgConn>> free_;
    int total_ = 0;
};

}  // namespace

std::unique_ptr<Storage> OpenPgStorage(const PgOptions& options) {
    auto engine = OpenPgEngine(options);
    if (!engine) return nullptr;
    return std::make_unique<SqlStorage>(std::move(engine));
}

std::unique_ptr<SqlEngine> OpenPgEngine(const PgOptions& options) {
    auto engine = std::make_unique<PgEngine>();
    if (!engine->Open(options)) return nullptr;
    std::string err;
    if (!Migrate(*engine, SqlDialect::Postgres, err)) {
        platform::Log::Error("storage: postgresql: " + err);
        return nullptr;
    }
    return engine;
}

}  // namespace server
