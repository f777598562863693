#pragma once
// Storage for tests, on either engine: "sqlite" (a file in a fresh temporary
// folder) or "postgresql" (a fresh schema in the database named by the
// environment variable MEWLARK_TEST_PG_URL; unavailable when it is unset).
#include <memory>
#include <string>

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

private:
    std::string engine_, url_, folder_, schema_, adminUrl_, skipReason_;
    bool available_ = false;
};

// Engines to run the storage tests on.
inline const char* kEngines[] = {"sqlite", "postgresql"};

}  // namespace server::testing
