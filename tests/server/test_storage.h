#pragma once
// Storage for tests, on either engine: "sqlite" (a file in a fresh temporary
// folder) or "postgresql" (a fresh schema in the database named by the
// environment variable MEWLARK_TEST_PG_URL; unavailable when it is unset).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/sql.h"
#include "server/storage.h"

namespace server::testing {

class TestDatabase {
public:
    explicit TestDatabase(const std::string& engine);
    ~TestDatabase();
    // False when the engine cannot be used here (the reason is in skipReason()).
    bool available() const { return available_; }
    const std::string& skipReason() const { return skipReason_; }
    // The database address for mewlark-server --db (and OpenStorage).
    const std::string& url() const { return url_; }
    const std::string& folder() const { return folder_; }
    std::unique_ptr<Storage> Open() const;
    // The SQL engine alone (for storage wrapped around it in tests).
    std::unique_ptr<SqlEngine> OpenEngine() const;

private:
    std::string engine_, url_, folder_, schema_, adminUrl_, skipReason_;
    bool available_ = false;
};

// A SQL engine that can be switched off: while down, every transaction
// fails as a lost database connection does.
class SwitchableEngine : public SqlEngine {
public:
    explicit SwitchableEngine(std::unique_ptr<SqlEngine> inner) : inner_(std::move(inner)) {}
    void SetDown(bool down) { down_ = down; }
    std::string Name() const override { return inner_->Name(); }
    std::string LockSuffix() const override { return inner_->LockSuffix(); }
    void Write(const std::function<void(SqlTx&)>& fn) override {
        Check();
        inner_->Write(fn);
    }
    void Read(const std::function<void(SqlTx&)>& fn) override {
        Check();
        inner_->Read(fn);
    }
    void ReadOne(const std::function<void(SqlTx&)>& fn) override {
        Check();
        inner_->ReadOne(fn);
    }

private:
    void Check() const {
        if (down_) throw SqlError(false, "connection to the database lost");
    }
    std::unique_ptr<SqlEngine> inner_;
    std::atomic<bool> down_{false};
};

// Engines to run the storage tests on.
inline const char* kEngines[] = {"sqlite", "postgresql"};

}  // namespace server::testing
