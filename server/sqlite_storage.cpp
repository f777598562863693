/*
 * Runs SQL transactions on one SQLite file with three kinds of connection: one for writing, a pool
 * for reading and one for checkpoints. Write queues a job for the writer thread and sleeps until
 * its batch is finished, while Read borrows a pooled connection and runs on the caller's thread.
 * Both hand the callback a SqliteTx, which takes statements from the connection's cache and throws
 * SqlError on failure. Finished batches raise writes_, which tells the checkpoint thread there is
 * work. Open must succeed before Read or Write is used; the destructor joins the writer first, so
 * that the last checkpoint covers its final commits.
 */
#include "server/sqlite_storage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "server/schema.h"
#include "server/sql.h"
#include "server/sql_storage.h"

namespace server {
namespace {



// Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067
// & 0xff is 19, SQLITE_CONSTRAINT.
bool IsConstraint(int rc) { return (rc & 0xff) == SQLITE_CONSTRAINT; }

// One connection with its prepared statements.
class Conn {
public:
    ~Conn() {
        for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
        if (db_) sqlite3_close_v2(db_);
    }
    bool Open(const SqliteOptions& o, std::string& err) {
        // NOMUTEX turns off SQLite's own lock on the connection, so only one thread at a time may
        // use a Conn. The engine keeps to this by giving the writer and the checkpointer their own
        // and lending each reader to one caller at a time.
        int rc = sqlite3_open_v2(o.path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            err = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, o.busyTimeoutMs);
        std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=" + o.synchronous +
                              "; PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY;";
        return ExecScript(pragmas, err);
    }
    bool ExecScript(const std::string& sql, std::string& err) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            // msg can be null even on failure, for instance when memory ran out; sqlite3_free
            // accepts null.
            err = msg ? msg : sqlite3_errstr(rc);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    void Simple(const char* sql) {
        std::string err;
        if (!ExecScript(sql, err)) throw SqlError(false, err);
    }
    // Returns the statement cached for this exact text, compiling it on first use. The cache owns
    // it, so callers reset it but must not finalize it. Nothing is evicted before the connection
    // closes, so changing values belong in parameters, not in the text.
    sqlite3_stmt* Prepare(const std::string& sql) {
        auto it = stmts_.find(sql);
        if (it != stmts_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                    nullptr);
        if (rc != SQLITE_OK) throw SqlError(false, sqlite3_errmsg(db_));
        stmts_.emplace(sql, st);
        return st;
    }
    // Runs a statement without parameters or rows, prepared once.
    void Step(const std::string& sql) {
        sqlite3_stmt* st = Prepare(sql);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw SqlError(IsConstraint(rc), sqlite3_errmsg(db_));
    }
    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> stmts_;
};

class SqliteTx : public SqlTx {
public:
    explicit SqliteTx(Conn& c) : c_(c) {}

    std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params) override {
        std::vector<SqlRow> out;
        Run(sql, params, &out);
        return out;
    }
    // The count belongs to the last INSERT, UPDATE or DELETE finished on this connection; a
    // statement of another kind, such as CREATE TABLE, leaves the earlier count in place.
    int64_t Exec(const std::string& sql, const SqlParams& params) override {
        Run(sql, params, nullptr);
        return sqlite3_changes64(c_.db());
    }
    void Script(const std::string& sql) override {
        std::string err;
        if (!c_.ExecScript(sql, err)) throw SqlError(false, err);
    }

private:
    void Run(const std::string& sql, const SqlParams& params, std::vector<SqlRow>* out) {
        sqlite3_stmt* st = c_.Prepare(sql);
        // Runs on every exit, exceptions included. SQLITE_STATIC makes the text bindings point
        // into params, so they must be gone before the caller's strings are.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{st};
        char name[32];
        for (size_t i = 0; i < params.size(); ++i) {
            // Parameters are found by name: params[0] goes to $1, params[1] to $2. A statement may
            // use them in any order or repeat one, since equal names share one index.
            std::snprintf(name, sizeof name, "$%zu", i + 1);
            int idx = sqlite3_bind_parameter_index(st, name);
            if (idx == 0) continue;  // not used by this statement
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            switch (v.kind) {
                case SqlValue::Kind::Null: rc = sqlite3_bind_null(st, idx); break;
                case SqlValue::Kind::Int: rc = sqlite3_bind_int64(st, idx, v.i); break;
                case SqlValue::Kind::Text:
                    rc = sqlite3_bind_text(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
                    break;
            }
            if (rc != SQLITE_OK) throw SqlError(false, sqlite3_errmsg(c_.db()));
        }
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SqlError(IsConstraint(rc), sqlite3_errmsg(c_.db()));
            if (!out) continue;
            SqlRow row;
            int n = sqlite3_column_count(st);
            row.cells.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                int type = sqlite3_column_type(st, i);
                if (type == SQLITE_NULL) {
                    row.cells.emplace_back(std::nullopt);
                } else if (type == SQLITE_INTEGER) {
                    row.cells.emplace_back(std::to_string(sqlite3_column_int64(st, i)));
                } else {
                    // The text is fetched before its length, because sqlite3_column_text may
                    // convert the value and sqlite3_column_bytes then gives the converted size.
                    // Reals and blobs come this way too.
                    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    row.cells.emplace_back(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
                }
            }
            out->push_back(std::move(row));
        }
    }
    Conn& c_;
};

class SqliteEngine : public SqlEngine {
public:
    ~SqliteEngine() override {
        {
            // Set under the mutex, so that the writer cannot test the flag, miss the notify and
            // then sleep for ever.
            std::lock_guard<std::mutex> lock(writeMu_);
            stopWriter_ = true;
        }
        writeCv_.notify_all();
        if (writerThread_.joinable()) writerThread_.join();
        {
            std::lock_guard<std::mutex> lock(ckMu_);
            stop_ = true;
        }
        ckCv_.notify_all();
        if (checkpointer_.joinable()) checkpointer_.join();
    }

    bool Open(const SqliteOptions& o) {
        opts_ = o;
        std::string err;
        writer_ = std::make_unique<Conn>();
        if (!writer_->Open(o, err)) {
            platform::Log::Error("storage: cannot open sqlite database " + o.path + ": " + err);
            return false;
        }
        // Checkpoints run on their own thread so that a write never waits for
        // the WAL to be copied back into the database file.
        if (!writer_->ExecScript("PRAGMA wal_autocheckpoint=0;", err)) {
            platform::Log::Error("storage: cannot set up the sqlite database " + o.path + ": " + err);
            return false;
        }
        // Opens at least one reader even when the option is 0 or negative; with none, Read would
        // wait for ever.
        for (int i = 0; i < std::max(1, o.readConnections); ++i) {
            auto c = std::make_unique<Conn>();
            if (!c->Open(o, err)) {
                platform::Log::Error("storage: cannot open sqlite reader: " + err);
                return false;
            }
            readers_.push_back(std::move(c));
        }
        for (auto& r : readers_) freeReaders_.push_back(r.get());
        checkpointConn_ = std::make_unique<Conn>();
        if (!checkpointConn_->Open(o, err)) return false;
        // Threads start last, so an early return above leaves none running and the destructor's
        // joinable checks skip them.
        checkpointer_ = std::thread([this] { CheckpointLoop(); });
        writerThread_ = std::thread([this] { WriterLoop(); });
        return true;
    }

    std::string Name() const override { return "sqlite"; }
    int64_t WalBytes() override {
        struct stat st{};
        return ::stat((opts_.path + "-wal").c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    }
    std::string LockSuffix() const override { return ""; }

    // Writes are group-committed: callers queue their transaction, one writer
    // thread runs the queued ones back to back inside one SQLite transaction
    // (each in its own savepoint, so a failing one is rolled back alone) and
    // commits them together. A caller returns only after that commit, so an
    // acknowledged write is in the WAL.
    void Write(const std::function<void(SqlTx&)>& fn) override {
        // The job lives on the caller's stack and the queue holds a pointer to it, so this method
        // must not return before done is set. fn runs on the writer thread; calling Write from
        // inside it would never return, as that thread would be waiting for itself.
        WriteJob job{&fn, false, nullptr};
        {
            std::lock_guard<std::mutex> lock(writeMu_);
            pending_.push_back(&job);
        }
        writeCv_.notify_one();
        std::unique_lock<std::mutex> lock(writeMu_);
        // Callers share doneCv_, so each tests its own flag. If the batch finished before this
        // point, the test is already true and nothing blocks.
        doneCv_.wait(lock, [&] { return job.done; });
        if (job.error) std::rethrow_exception(job.error);
    }

    void Read(const std::function<void(SqlTx&)>& fn) override {
        Conn* c = nullptr;
        {
            std::unique_lock<std::mutex> lock(readMu_);
            readCv_.wait(lock, [&] { return !freeReaders_.empty(); });
            c = freeReaders_.back();
            freeReaders_.pop_back();
        }
        // Declared before BEGIN, so that the connection goes back to the pool even when BEGIN or
        // fn throws.
        struct Give {
            SqliteEngine* e;
            Conn* c;
            ~Give() {
                {
                    std::lock_guard<std::mutex> lock(e->readMu_);
                    e->freeReaders_.push_back(c);
                }
                e->readCv_.notify_one();
            }
        } give{this, c};
        // A plain BEGIN takes no snapshot yet; the first SELECT does, and later ones in fn see
        // that same state.
        c->Step("BEGIN");
        SqliteTx tx(*c);
        try {
            fn(tx);
        } catch (...) {
            std::string err;
            // ExecScript reports through err instead of throwing, so a failed rollback cannot
            // replace the exception passed on below.
            c->ExecScript("ROLLBACK", err);
            throw;
        }
        c->Step("COMMIT");
    }

private:
    struct WriteJob {
        const std::function<void(SqlTx&)>* fn;
        bool done = false;
        std::exception_ptr error;
    };

    void Step(const char* sql) { writer_->Step(sql); }

    void WriterLoop() {
        std::vector<WriteJob*> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(writeMu_);
                writeCv_.wait(lock, [&] { return stopWriter_ || !pending_.empty(); });
                if (pending_.empty()) return;  // stopping
                // With 1300 jobs waiting and no more arriving, the batches are 512, 512 and 276.
                // Stopping does not skip them: the loop ends only once the queue is empty.
                size_t n = std::min<size_t>(pending_.size(), 512);
                batch.assign(pending_.begin(), pending_.begin() + static_cast<long>(n));
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
            }
            RunBatch(batch);
            {
                std::lock_guard<std::mutex> lock(writeMu_);
                for (WriteJob* j : batch) j->done = true;
            }
            doneCv_.notify_all();
            // Callers may have returned by now and their jobs be gone, so only the size of the
            // batch may be used here, not its pointers.
            writes_.fetch_add(batch.size(), std::memory_order_relaxed);
        }
    }

    void RunBatch(std::vector<WriteJob*>& batch) {
        try {
            // IMMEDIATE takes the write lock now, so a wait for another process's write happens
            // here, up to the busy timeout, and not in the middle of a job. On failure no job has
            // run and all get the error.
            Step("BEGIN IMMEDIATE");
        } catch (...) {
            for (WriteJob* j : batch) j->error = std::current_exception();
            return;
        }
        SqliteTx tx(*writer_);
        // If the second of three jobs throws, its savepoint is undone, anyOk is still true, and
        // COMMIT keeps the first and third.
        bool anyOk = false;
        for (WriteJob* j : batch) {
            try {
                Step("SAVEPOINT w");
                (*j->fn)(tx);
                Step("RELEASE w");
                anyOk = true;
            } catch (...) {
                j->error = std::current_exception();
                try {
                    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE
                    // removes it, so the next job starts at the same level.
                    Step("ROLLBACK TO w");
                    Step("RELEASE w");
                } catch (...) {
                    // The transaction is gone; every job of the batch fails below.
                    anyOk = false;
                    // Jobs that had succeeded lose their changes too and get this error; those
                    // that failed earlier keep their own.
                    for (WriteJob* k : batch)
                        if (!k->error) k->error = std::current_exception();
                    std::string err;
                    writer_->ExecScript("ROLLBACK", err);
                    return;
                }
            }
        }
        try {
            if (anyOk)
                Step("COMMIT");
            else
                Step("ROLLBACK");
        } catch (...) {
            auto e = std::current_exception();
            for (WriteJob* j : batch)
                if (!j->error) j->error = e;
            std::string err;
            // A transaction left open would make the next BEGIN IMMEDIATE fail. If none is open,
            // the error is simply dropped.
            writer_->ExecScript("ROLLBACK", err);
        }
    }

    // Passive checkpoints after writes copy the log back without waiting for
    // anyone; they cannot restart the log while readers still use its end,
    // so under steady load it would grow for ever. Once it passes
    // walLimitBytes a truncating checkpoint waits (up to the busy timeout)
    // for the readers of the moment to finish -- every read here is one short
    // transaction -- and starts the log again from empty.
    void CheckpointLoop() {
        std::unique_lock<std::mutex> lock(ckMu_);
        uint64_t seen = 0;
        while (!stop_) {
            ckCv_.wait_for(lock, std::chrono::milliseconds(200));
            uint64_t now = writes_.load(std::memory_order_relaxed);
            // No job finished since the last pass means nothing new to copy. On stop, continue
            // leads to the loop condition, which ends the loop.
            if (stop_ || now == seen) continue;
            seen = now;
            lock.unlock();
            int logFrames = 0, done = 0;
            sqlite3_wal_checkpoint_v2(checkpointConn_->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
            // This tests the file size, which a passive checkpoint does not reduce. With the
            // default limit of 67108864 bytes, a log of 70000000 is truncated and one of exactly
            // the limit is not.
            if (WalBytes() > opts_.walLimitBytes) {
                int rc = sqlite3_wal_checkpoint_v2(checkpointConn_->db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                   &logFrames, &done);
                // BUSY means that another connection outlasted the timeout; a pass after later
                // writes tries again.
                if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                    platform::Log::Warning(std::string("storage: sqlite checkpoint failed: ") +
                                           sqlite3_errmsg(checkpointConn_->db()));
                truncations_.fetch_add(rc == SQLITE_OK ? 1 : 0, std::memory_order_relaxed);
            }
            lock.lock();
        }
        lock.unlock();
        int a = 0, b = 0;
        // The result is ignored: whatever could not be copied stays in the WAL for the next open.
        sqlite3_wal_checkpoint_v2(checkpointConn_->db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &a, &b);
    }

    SqliteOptions opts_;
    // Guards pending_, stopWriter_ and the done flag of each job.
    std::mutex writeMu_;
    std::condition_variable writeCv_, doneCv_;
    std::vector<WriteJob*> pending_;
    bool stopWriter_ = false;
    std::thread writerThread_;
    std::unique_ptr<Conn> writer_;
    std::mutex readMu_;
    std::condition_variable readCv_;
    std::vector<std::unique_ptr<Conn>> readers_;
    // The idle readers, guarded by readMu_. readers_ owns the connections; this list only lends
    // them out.
    std::vector<Conn*> freeReaders_;
    std::unique_ptr<Conn> checkpointConn_;
    std::thread checkpointer_;
    std::mutex ckMu_;
    std::condition_variable ckCv_;
    bool stop_ = false;
    // Counts finished jobs, failed ones included. The checkpointer only looks for a change, so
    // relaxed order is enough.
    std::atomic<uint64_t> writes_{0};
    std::atomic<uint64_t> truncations_{0};
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const SqliteOptions& options) {
    auto engine = OpenSqliteEngine(options);
    if (!engine) return nullptr;
    return std::make_unique<SqlStorage>(std::move(engine));
}

std::unique_ptr<SqlEngine> OpenSqliteEngine(const SqliteOptions& options) {
    if (options.synchronous != "NORMAL" && options.synchronous != "FULL") {
        platform::Log::Error("storage: sqlite synchronous must be NORMAL or FULL");
        return nullptr;
    }
    auto engine = std::make_unique<SqliteEngine>();
    if (!engine->Open(options)) return nullptr;
    std::string err;
    // On failure the engine is destroyed on return, which joins both threads and closes the
    // connections.
    if (!Migrate(*engine, SqlDialect::Sqlite, err)) {
        platform::Log::Error("storage: " + options.path + ": " + err);
        return nullptr;
    }
    return engine;
}

}  // namespace server
