#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

// The server's accounts in an SQLite file. The password digest that the launcher sends is
// kept only as a salted slow hash. Safe to use from several threads; failures throw.
class AccountStore
{
public:
    // Opens the file, creating it and its table when missing.
    explicit AccountStore(const std::string &path);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // The new account's id; 0 when the e-mail already has an account.
    std::int64_t add(const std::string &email, const std::string &digest);
    // The account's id when the e-mail and digest match one; 0 otherwise.
    std::int64_t authenticate(const std::string &email, const std::string &digest);
    bool exists(const std::string &email);
    std::int64_t count();

private:
    std::mutex mutex;
    sqlite3 *db = nullptr;
};
