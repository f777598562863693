/*
 * Gives each object its own place to store data and removes it on destruction. The constructor
 * sets available_ only once that place exists; Open and OpenEngine build their options from url_
 * without looking at the flag, so check available() first. Close whatever they return before this
 * object goes away.
 */
#include "test_storage.h"

#include <pqxx/pqxx>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/crypto/crypto.h"
#include "server/pg_storage.h"
#include "server/sqlite_storage.h"

namespace server::testing {

TestDatabase::TestDatabase(const std::string& engine) : engine_(engine) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the XXXXXX in place, so the template must be a mutable string.
    std::string tmpl = (fs::temp_directory_path() / "mewlark-test-XXXXXX").string();
    if (char* d = mkdtemp(tmpl.data())) folder_ = d;
    if (engine == "sqlite") {
        url_ = "sqlite:" + folder_ + "/test.db";
        available_ = !folder_.empty();
        return;
    }
    const char* pg = std::getenv("MEWLARK_TEST_PG_URL");
    if (!pg || !*pg) {
        skipReason_ = "MEWLARK_TEST_PG_URL is not set; PostgreSQL tests are skipped";
        return;
    }
    adminUrl_ = pg;
    // Six random bytes make twelve hex digits, keeping runs on one server apart.
    schema_ = "t_" + platform::crypto::ToHex(platform::crypto::RandomBytes(6));
    try {
        pqxx::connection c(adminUrl_);
        pqxx::work w(c);
        w.exec("CREATE SCHEMA " + schema_);
        w.commit();
    } catch (const std::exception& e) {
        skipReason_ = std::string("PostgreSQL at MEWLARK_TEST_PG_URL is not usable: ") + e.what();
        return;
    }
    // %3D is an encoded "=", so connections through this URL resolve unqualified table names in
    // the new schema.
    url_ = adminUrl_ + (adminUrl_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    available_ = true;
}

TestDatabase::~TestDatabase() {
    // schema_ is filled before CREATE SCHEMA runs, so available_ is what shows it was created.
    if (!schema_.empty() && available_) {
        try {
            pqxx::connection c(adminUrl_);
            pqxx::work w(c);
            w.exec("DROP SCHEMA " + schema_ + " CASCADE");
            w.commit();
        } catch (...) {
        }
    }
    // The error_code overload reports failure without throwing from the destructor.
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::unique_ptr<Storage> TestDatabase::Open() const {
    if (engine_ == "sqlite") {
        SqliteOptions o;
        // Skips the seven characters of "sqlite:".
        o.path = url_.substr(7);
        o.readConnections = 4;
        return OpenSqliteStorage(o);
    }
    PgOptions o;
    o.url = url_;
    o.connections = 8;
    return OpenPgStorage(o);
}

std::unique_ptr<SqlEngine> TestDatabase::OpenEngine() const {
    if (engine_ == "sqlite") {
        SqliteOptions o;
        o.path = url_.substr(7);
        o.readConnections = 4;
        return OpenSqliteEngine(o);
    }
    PgOptions o;
    o.url = url_;
    o.connections = 8;
    return OpenPgEngine(o);
}

}  // namespace server::testing
