#include "accountstore.h"

#include "crypto.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw std::runtime_error("account store: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A statement with the texts bound to ?1, ?2, ... in order.
Statement prepare(sqlite3 *db, const char *sql, std::initializer_list<const std::string *> values)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        fail(db, "cannot prepare a query");
    Statement statement(raw, &sqlite3_finalize);
    int index = 1;
    for (const std::string *value : values)
        sqlite3_bind_text(raw, index++, value->data(), int(value->size()), SQLITE_TRANSIENT);
    return statement;
}

// True when the statement gave a row, false when it is done.
bool step(sqlite3 *db, const Statement &statement)
{
    const int result = sqlite3_step(statement.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        fail(db, "query failed");
    return result == SQLITE_ROW;
}

std::string columnText(const Statement &statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement.get(), column))) : std::string();
}

} // namespace

AccountStore::AccountStore(const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db, 5000);
    try {
        step(db, prepare(db, "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, "
                             "email TEXT NOT NULL UNIQUE, salt TEXT NOT NULL, secret_hash TEXT NOT NULL)", {}));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

AccountStore::~AccountStore()
{
    sqlite3_close(db);
}

std::int64_t AccountStore::add(const std::string &email, const std::string &digest)
{
    const std::string salt = randomHex(16);
    const std::string hash = storedSecretHash(digest, salt);
    std::lock_guard<std::mutex> lock(mutex);
    const Statement statement = prepare(db, "INSERT INTO accounts (email, salt, secret_hash) VALUES (?1, ?2, ?3) "
                                            "ON CONFLICT (email) DO NOTHING RETURNING id",
                                        {&email, &salt, &hash});
    return step(db, statement) ? sqlite3_column_int64(statement.get(), 0) : 0;
}

std::int64_t AccountStore::authenticate(const std::string &email, const std::string &digest)
{
    std::int64_t id = 0;
    std::string salt;
    std::string storedHash;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Statement statement = prepare(db, "SELECT id, salt, secret_hash FROM accounts WHERE email = ?1",
                                            {&email});
        if (!step(db, statement))
            return 0;
        id = sqlite3_column_int64(statement.get(), 0);
        salt = columnText(statement, 1);
        storedHash = columnText(statement, 2);
    }
    // Hashed outside the lock, so a slow hash does not hold up other requests.
    return sameSecret(storedSecretHash(digest, salt), storedHash) ? id : 0;
}

bool AccountStore::exists(const std::string &email)
{
    std::lock_guard<std::mutex> lock(mutex);
    return step(db, prepare(db, "SELECT 1 FROM accounts WHERE email = ?1", {&email}));
}

std::int64_t AccountStore::count()
{
    std::lock_guard<std::mutex> lock(mutex);
    const Statement statement = prepare(db, "SELECT COUNT(*) FROM accounts", {});
    step(db, statement);
    return sqlite3_column_int64(statement.get(), 0);
}
