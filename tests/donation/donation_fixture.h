#pragma once
// What the donation tests share: a storage of each kind (a SQLite file in a
// temporary folder, or a schema of its own in the PostgreSQL that
// MEWLARK_TEST_PG_URL names), a loopback certificate, and X-Auth texts.
#include <pqxx/pqxx>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "donation/auth_text.h"
#include "donation/food_store.h"
#include "donation/tls_certificate.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"

namespace donation::testing {

inline constexpr const char* kKey = "k3yForTests-0123";  // 16 bytes

class TempFolder {
public:
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "mewlark-donation-XXXXXX").string();
        path_ = mkdtemp(t.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One database for one test; Open() may be called several times (several
// service processes on one database).
class TestDb {
public:
    explicit TestDb(const std::string& engine) : engine_(engine) {
        if (engine == "sqlite") {
            url_ = "sqlite:" + folder_.path() + "/donation.db";
            return;
        }
        const char* pg = std::getenv("MEWLARK_TEST_PG_URL");
        if (!pg || !*pg) {
            skip_ = "MEWLARK_TEST_PG_URL is not set";
            return;
        }
        admin_ = pg;
        schema_ = "d_" + platform::crypto::ToHex(platform::crypto::RandomBytes(6));
        pqxx::connection c(admin_);
        pqxx::work w(c);
        w.exec("CREATE SCHEMA " + schema_);
        w.commit();
        url_ = admin_ + (admin_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    }
    ~TestDb() {
        if (schema_.empty()) return;
        try {
            pqxx::connection c(admin_);
            pqxx::work w(c);
            w.exec("DROP SCHEMA " + schema_ + " CASCADE");
            w.commit();
        } catch (...) {
        }
    }
    const std::string& skipReason() const { return skip_; }
    const std::string& url() const { return url_; }
    std::unique_ptr<FoodStore> Open() const {
        std::string err;
        auto s = OpenFoodStore(url_, err);
        if (!s) throw std::runtime_error(err);
        return s;
    }

private:
    std::string engine_;
    TempFolder folder_;
    std::string url_, admin_, schema_, skip_;
};

inline std::string Auth(int64_t t, const char* key = kKey) { return MakeAuth(key, t).value(); }

}  // namespace donation::testing
