/*
 * Keeps users in a PostgreSQL table behind the UserStore interface, through a fixed pool of
 * connections. open() connects them, creates the table and prepares the same four statements on
 * each one, because a prepared statement belongs to its connection. An operation then borrows a
 * connection with a Lease, runs one statement by name and turns the outcome into a StoreResult.
 * Threads share the list of free connections under a mutex, and fail() repairs a lost connection
 * while it is still leased.
 */
#include "service/user_store.hpp"

#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace service {

namespace {

/// A pool of connections, each with the statements prepared on it; a request
/// borrows one for its statement and gives it back.
class PostgresUserStore : public UserStore {
  public:
    // Walks all_ and not free_, so a connection that open() gave up on is closed too. No Lease may
    // be alive by then.
    ~PostgresUserStore() override {
        for (PGconn* c : all_)
            PQfinish(c);
    }

    bool open(const std::string& conninfo, int connections, std::string& error) {
        for (int i = 0; i < std::max(1, connections); ++i) {
            PGconn* c = PQconnectdb(conninfo.c_str());
            // Recorded before the status check, because libpq wants PQfinish() even for a
            // connection that failed.
            all_.push_back(c);
            if (PQstatus(c) != CONNECTION_OK) {
                error = std::string("PostgreSQL: cannot connect: ") + PQerrorMessage(c);
                return false;
            }
            // The table is created once, on the first connection, and before any statement is
            // prepared: PostgreSQL looks up the table while preparing.
            if (i == 0) {
                describe_ = std::string("PostgreSQL database ") + PQdb(c);
                if (!exec(c,
                          "CREATE TABLE IF NOT EXISTS users ("
                          " name TEXT PRIMARY KEY NOT NULL,"
                          " hash TEXT NOT NULL,"
                          " data TEXT NOT NULL,"
                          " created TIMESTAMPTZ NOT NULL DEFAULT now())",
                          error))
                    return false;
            }
            // With ON CONFLICT DO NOTHING a name in use is no error but an insert of zero rows, so
            // the database settles a race between two registrations.
            if (!prepare(c, "insert",
                         "INSERT INTO users(name, hash, data) VALUES($1, $2, $3) ON CONFLICT "
                         "(name) DO NOTHING",
                         3, error) ||
                !prepare(c, "hash", "SELECT hash FROM users WHERE name = $1", 1, error) ||
                !prepare(c, "data", "SELECT data FROM users WHERE name = $1", 1, error) ||
                !prepare(c, "set", "UPDATE users SET data = $2 WHERE name = $1", 2, error))
                return false;
            // Only a connection with all four statements becomes available to requests.
            free_.push_back(c);
        }
        return true;
    }

    StoreResult create(const std::string& name, const std::string& hash,
                       const std::string& data) override {
        // Declared before the Result, so the result is cleared before the connection goes back to
        // the pool.
        Lease c(*this);
        const char* v[] = {name.c_str(), hash.c_str(), data.c_str()};
        Result r(PQexecPrepared(c.conn, "insert", 3, v, nullptr, nullptr, 0));
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) return fail(c);
        // PQcmdTuples() gives the affected rows as text: "1" when the row was inserted, "0" when
        // the name already existed.
        return std::string(PQcmdTuples(r.r)) == "1" ? StoreResult::Ok : StoreResult::Taken;
    }
    std::optional<std::string> password_hash(const std::string& name,
                                             StoreResult& result) override {
        return select("hash", name, result);
    }
    std::optional<std::string> data(const std::string& name, StoreResult& result) override {
        return select("data", name, result);
    }
    StoreResult set_data(const std::string& name, const std::string& data) override {
        Lease c(*this);
        const char* v[] = {name.c_str(), data.c_str()};
        Result r(PQexecPrepared(c.conn, "set", 2, v, nullptr, nullptr, 0));
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) return fail(c);
        // An update counts the rows it matched, even if the data is unchanged, so saving the same
        // text twice is Ok both times and "0" means no such user.
        return std::string(PQcmdTuples(r.r)) == "1" ? StoreResult::Ok : StoreResult::NotFound;
    }
    std::string describe() const override { return describe_; }

  private:
    // Owns one libpq result and clears it on every return path. Copying is disabled because two
    // owners would clear it twice.
    struct Result {
        PGresult* r;
        explicit Result(PGresult* result) : r(result) {}
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        ~Result() { PQclear(r); }
    };
    // Borrows a connection for a scope. The constructor blocks, with no time limit, while all
    // connections are out, so a thread must not take a second Lease while it holds one: with a
    // pool of one it would wait for itself.
    struct Lease {
        PostgresUserStore& s;
        PGconn* conn;
        explicit Lease(PostgresUserStore& store) : s(store) {
            std::unique_lock lock(s.m_);
            // The condition is checked again after each wake-up, and the connection is taken under
            // the same lock, so two threads cannot get the same one.
            s.cv_.wait(lock, [&] { return !s.free_.empty(); });
            conn = s.free_.back();
            s.free_.pop_back();
        }
        ~Lease() {
            {
                std::lock_guard lock(s.m_);
                s.free_.push_back(conn);
            }
            // One connection came back, so one waiter is woken, after the mutex is released so
            // that it can lock it at once.
            s.cv_.notify_one();
        }
    };

    /// A broken connection is re-established (its statements prepared again) for the
    /// next request; this one fails.
    StoreResult fail(Lease& c) {
        // An error on a live connection, such as a failed statement, skips the repair and leaves
        // the connection as it is.
        if (PQstatus(c.conn) != CONNECTION_OK) {
            PQreset(c.conn);
            std::string ignored;
            if (PQstatus(c.conn) == CONNECTION_OK) {
                // The reset opened a new session, which has none of the old statements. Names and
                // SQL must match those in open(), since the operations refer to them by name.
                prepare(c.conn, "insert",
                        "INSERT INTO users(name, hash, data) VALUES($1, $2, $3) ON CONFLICT (name) "
                        "DO NOTHING",
                        3, ignored);
                prepare(c.conn, "hash", "SELECT hash FROM users WHERE name = $1", 1, ignored);
                prepare(c.conn, "data", "SELECT data FROM users WHERE name = $1", 1, ignored);
                prepare(c.conn, "set", "UPDATE users SET data = $2 WHERE name = $1", 2, ignored);
            }
        }
        return StoreResult::Failed;
    }

    // `statement` names a prepared query with one parameter and one column. The name is the
    // primary key, so at most one row comes back.
    std::optional<std::string> select(const char* statement, const std::string& name,
                                      StoreResult& result) {
        Lease c(*this);
        const char* v[] = {name.c_str()};
        Result r(PQexecPrepared(c.conn, statement, 1, v, nullptr, nullptr, 0));
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK) {
            result = fail(c);
            return std::nullopt;
        }
        if (PQntuples(r.r) == 0) {
            result = StoreResult::NotFound;
            return std::nullopt;
        }
        result = StoreResult::Ok;
        // The value belongs to the libpq result, so it is copied before the Result is cleared.
        return std::string(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
    }

    // Fits only commands that return no rows, since a query would answer with a different status.
    static bool exec(PGconn* c, const char* sql, std::string& error) {
        Result r(PQexec(c, sql));
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) {
            error = std::string("PostgreSQL: ") + PQerrorMessage(c);
            return false;
        }
        return true;
    }
    static bool prepare(PGconn* c, const char* name, const char* sql, int params,
                        std::string& error) {
        // No parameter types are given, so the server infers them from the columns.
        Result r(PQprepare(c, name, sql, params, nullptr));
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) {
            error = std::string("PostgreSQL: prepare ") + name + ": " + PQerrorMessage(c);
            return false;
        }
        return true;
    }

    // Guards free_; all_ is filled in open(), before requests use the store, and next read by the
    // destructor.
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<PGconn*> all_, free_;
    std::string describe_;
};

} // namespace

std::unique_ptr<UserStore> open_postgres_store(const std::string& conninfo, int connections,
                                               std::string& error) {
    auto s = std::make_unique<PostgresUserStore>();
    // On failure the half-opened store is destroyed here, which closes the connections made so
    // far; `error` holds the reason.
    if (!s->open(conninfo, connections, error)) return nullptr;
    return s;
}

} // namespace service
