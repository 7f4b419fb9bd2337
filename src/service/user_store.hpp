#pragma once
// Where the account service keeps its users: name, argon2id password hash and one
// data string each. Every statement is prepared with bound parameters; no outside
// text is ever put into SQL. Implementations are safe to call from several threads.

#include <memory>
#include <optional>
#include <string>

namespace service {

enum class StoreResult { Ok, Taken, NotFound, Failed };

class UserStore {
  public:
    virtual ~UserStore() = default;
    /// Adds a user; Taken when the name exists (also when another request won the race).
    virtual StoreResult create(const std::string& name, const std::string& hash,
                               const std::string& data) = 0;
    /// The user's password hash; NotFound or Failed in `result` otherwise.
    virtual std::optional<std::string> password_hash(const std::string& name,
                                                     StoreResult& result) = 0;
    virtual std::optional<std::string> data(const std::string& name, StoreResult& result) = 0;
    virtual StoreResult set_data(const std::string& name, const std::string& data) = 0;
    /// Which database this is, for the log (no password).
    virtual std::string describe() const = 0;
};

/// Opens the store named by `where`: "sqlite:FILE" (or a bare file path), or
/// "postgresql://..." / "postgres:CONNINFO" for PostgreSQL. `connections` is how many
/// requests may use the database at once. Null with `error` set when it cannot open.
std::unique_ptr<UserStore> open_user_store(const std::string& where, int connections,
                                           std::string& error);

std::unique_ptr<UserStore> open_sqlite_store(const std::string& file, std::string& error);
std::unique_ptr<UserStore> open_postgres_store(const std::string& conninfo, int connections,
                                               std::string& error);

} // namespace service
