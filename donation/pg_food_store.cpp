/*
 * Keeps the food total and the used X-Auth texts in PostgreSQL, reached through a small pool of
 * connections. Prepare must succeed before other calls: it creates the tables and puts the first
 * connection into idle_. Total and Add then take a Lease, run one transaction on its connection
 * and give it back when the Lease ends. mutex_ guards idle_ and open_ but is not held during a
 * query; the database orders concurrent adds.
 */
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "donation/food_store.h"

namespace donation {
namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS donation_total (id INTEGER PRIMARY KEY CHECK (id = 1), grams BIGINT NOT NULL);
INSERT INTO donation_total (id, grams) VALUES (1, 0) ON CONFLICT (id) DO NOTHING;
CREATE TABLE IF NOT EXISTS donation_used_auth (auth TEXT PRIMARY KEY, used_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS donation_used_auth_time ON donation_used_auth (used_at);
)SQL";

// A few connections shared by the request threads; each add holds one for
// its transaction. The row lock of the UPDATE orders concurrent adds.
class PgFoodStore : public FoodStore {
public:
    explicit PgFoodStore(std::string url) : url_(std::move(url)) {}

    bool Prepare(std::string& error) {
        try {
            auto c = std::make_unique<pqxx::connection>(url_);
            pqxx::work w(*c);
            // Two processes preparing at once must not race on the schema.
            w.exec("SELECT pg_advisory_xact_lock(7305521)");
            w.exec(kSchema);
            w.commit();
            // No lock is needed yet, because OpenPgFoodStore hands the store out only after
            // Prepare has returned.
            idle_.push_back(std::move(c));
            return true;
        } catch (const std::exception& e) {
            error = std::string("PostgreSQL: ") + e.what();
            return false;
        }
    }

    std::optional<int64_t> Total(std::string* error) override {
        try {
            Lease c(*this);
            pqxx::read_transaction r(*c);
            return r.exec1("SELECT grams FROM donation_total WHERE id = 1")[0].as<int64_t>();
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return std::nullopt;
        }
    }

    AddOutcome Add(const std::string& authText, int64_t grams, int64_t now, int64_t forgetBefore) override {
        AddOutcome out;
        try {
            // The Lease is declared before the transaction so that the transaction ends first. The
            // other way round, a connection could return to the pool with work still open.
            Lease c(*this);
            pqxx::work w(*c);
            w.exec_params("DELETE FROM donation_used_auth WHERE used_at < $1", forgetBefore);
            // If another transaction has inserted the same text and not yet finished, this INSERT
            // waits for it. After its commit no row is added here and the text counts as a replay;
            // after its rollback this one goes through.
            pqxx::result ins = w.exec_params(
                "INSERT INTO donation_used_auth (auth, used_at) VALUES ($1, $2) ON CONFLICT (auth) DO NOTHING",
                authText, now);
            if (ins.affected_rows() == 0) {
                w.abort();
                out.kind = AddOutcome::Replayed;
                return out;
            }
            out.total = w.exec_params1("UPDATE donation_total SET grams = grams + $1 WHERE id = 1 RETURNING grams",
                                       grams)[0]
                            .as<int64_t>();
            w.commit();
            out.kind = AddOutcome::Added;
        } catch (const std::exception& e) {
            out.kind = AddOutcome::Failed;
            out.error = e.what();
        }
        return out;
    }

private:
    struct Lease {
        explicit Lease(PgFoodStore& s) : s_(s) {
            std::unique_lock lock(s_.mutex_);
            // open_ counts leased and idle connections together, and the limit of 8 applies to
            // that sum. With all 8 leased, callers wait here.
            s_.cv_.wait(lock, [&] { return !s_.idle_.empty() || s_.open_ < kMaxConnections; });
            if (!s_.idle_.empty()) {
                c_ = std::move(s_.idle_.back());
                s_.idle_.pop_back();
            } else {
                ++s_.open_;
                // Connecting can be slow, so it happens outside the mutex, with the slot counted
                // beforehand so that others cannot exceed the limit meanwhile. If it throws,
                // ~Lease does not run for the half-built object, so the count is taken back here
                // and a waiter is woken.
                lock.unlock();
                try {
                    c_ = std::make_unique<pqxx::connection>(s_.url_);
                } catch (...) {
                    std::lock_guard again(s_.mutex_);
                    --s_.open_;
                    s_.cv_.notify_one();
                    throw;
                }
            }
        }
        ~Lease() {
            std::lock_guard lock(s_.mutex_);
            // A connection known to be closed is dropped and its slot freed, so a later Lease can
            // open a new one.
            if (c_ && c_->is_open())
                s_.idle_.push_back(std::move(c_));
            else
                --s_.open_;
            s_.cv_.notify_one();
        }
        pqxx::connection& operator*() { return *c_; }
        PgFoodStore& s_;
        std::unique_ptr<pqxx::connection> c_;
    };
    static constexpr int kMaxConnections = 8;

    std::string url_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int open_ = 1;  // the one Prepare opened
};

}  // namespace

std::unique_ptr<FoodStore> OpenPgFoodStore(const std::string& url, std::string& error) {
    auto s = std::make_unique<PgFoodStore>(url);
    if (!s->Prepare(error)) return nullptr;
    return s;
}

}  // namespace donation
