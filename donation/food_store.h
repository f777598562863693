#pragma once
// Where the shared food total lives: SQLite (one file) or PostgreSQL (many
// service processes in front of one database). An add and the X-Auth text
// that paid for it are written in one transaction, so concurrent adds are
// never lost and a text is never accepted twice, whatever process took it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace donation {

struct AddOutcome {
    enum Kind { Added, Replayed, Failed } kind = Failed;
    int64_t total = 0;  // the total after the add (Added)
    std::string error;  // Failed
};

class FoodStore {
public:
    virtual ~FoodStore() = default;
    // The total in grams; absent (and error set) when the storage fails.
    virtual std::optional<int64_t> Total(std::string* error = nullptr) = 0;
    // Adds grams unless authText was used before. Used texts older than
    // forgetBefore are dropped (they can no longer pass the time check).
    virtual AddOutcome Add(const std::string& authText, int64_t grams, int64_t now, int64_t forgetBefore) = 0;
};

// "sqlite:PATH" or "postgresql://..." / "postgres://...". Null with the
// reason in error when the address is not understood or cannot be opened.
std::unique_ptr<FoodStore> OpenFoodStore(const std::string& url, std::string& error);

std::unique_ptr<FoodStore> OpenSqliteFoodStore(const std::string& path, std::string& error);
std::unique_ptr<FoodStore> OpenPgFoodStore(const std::string& url, std::string& error);

}  // namespace donation
