#pragma once
// The small SQL layer shared by the SQLite and PostgreSQL engines. Statements
// use $1..$N placeholders (both engines accept them); every value is bound as
// a parameter, never spliced into the text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct SqlValue {
    enum class Kind { Null, Int, Text } kind = Kind::Null;
    int64_t i = 0;
    std::string s;
    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int64_t v) : kind(Kind::Int), i(v) {}
    SqlValue(int v) : kind(Kind::Int), i(v) {}
    SqlValue(std::string v) : kind(Kind::Text), s(std::move(v)) {}
    SqlValue(const char* v) : kind(Kind::Text), s(v) {}
};
using SqlParams = std::vector<SqlValue>;

struct SqlRow {
    std::vector<std::optional<std::string>> cells;
    bool IsNull(size_t i) const { return !cells.at(i).has_value(); }
    const std::string& Text(size_t i) const;  // "" for NULL
    int64_t Int(size_t i) const;              // 0 for NULL
};

class SqlError : public std::runtime_error {
public:
    SqlError(bool constraint, const std::string& what) : std::runtime_error(what), constraint_(constraint) {}
    bool constraint() const { return constraint_; }

private:
    bool constraint_;
};

class SqlTx {
public:
    virtual ~SqlTx() = default;
    virtual std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params) = 0;
    // Returns the number of rows changed.
    virtual int64_t Exec(const std::string& sql, const SqlParams& params) = 0;
    // Runs several statements without parameters (schema changes).
    virtual void Script(const std::string& sql) = 0;
};

class SqlEngine {
public:
    virtual ~SqlEngine() = default;
    virtual std::string Name() const = 0;
    // Runs fn in a transaction: committed when fn returns, rolled back when it
    // throws (the exception is passed on). Write transactions take the write
    // lock at the start.
    virtual void Write(const std::function<void(SqlTx&)>& fn) = 0;
    virtual void Read(const std::function<void(SqlTx&)>& fn) = 0;
    // A read of one statement, which needs no transaction around it
    // (PostgreSQL then spares the BEGIN and COMMIT round trips).
    virtual void ReadOne(const std::function<void(SqlTx&)>& fn) { Read(fn); }
    // Text appended to a SELECT that must lock the rows it reads until the
    // transaction ends (" FOR UPDATE"), or "" where writes are serialised.
    virtual std::string LockSuffix() const = 0;
    // Bytes in the write-ahead log file; -1 where the engine keeps none.
    virtual int64_t WalBytes() { return -1; }
};

}  // namespace server
