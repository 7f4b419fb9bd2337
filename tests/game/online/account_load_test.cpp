// Load on the real account service: registrations, then logins, from concurrent
// clients on loopback. The suite runs a small bounded version; the full trial is
// run by hand:
//   ZOLVEK_LOAD_USERS=1000 ZOLVEK_LOAD_CLIENTS=16 ZOLVEK_LOAD_WORKERS=8
//   build/zolvek_tests --gtest_filter="AccountLoad.*"  (the three variables on the same line)
// It prints latency percentiles and throughput for each phase.

#include "engine/web/text_units.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/user_account.hpp"
#include "support/account_service.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace zk_test;

namespace {

// Times registrations and then logins against a freshly started service, once per database kind.
// load_test reads the sizes through env_int and calls run_phase twice; the logins succeed only
// because the first phase has created the same users. Within a phase the client threads draw user
// numbers from one atomic counter and merge their results under a mutex, and report prints the
// figures. An unset or empty variable gives the fallback, and other values are raised to at least
// 1, so "abc" (0 to atoi) becomes 1.
int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// libcurl may deliver one reply in several pieces, hence the append. Returning anything but the
// full byte count would make it abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Failed requests leave a latency too, so the vector's size is the number of requests made. It is
// sorted by the time run_phase returns.
struct Phase {
    std::vector<double> latencies; // seconds
    double wall = 0;
    int errors = 0;
    std::string first_error;
};

/// `users` requests of `path` spread over `clients` threads, each with its own
/// connection.
Phase run_phase(const std::string& address, const std::string& path, int users, int clients) {
    // The two halves of the "load-account" string load_test gives the service; they must change
    // together.
    const zk::ServiceAccount account{"load", "account"};
    Phase phase;
    std::mutex m;
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            // One handle per thread, kept for all its requests, lets libcurl reuse the connection.
            CURL* easy = curl_easy_init();
            std::vector<double> mine;
            // fetch_add hands out each number once, and every thread stops on its first number
            // past the end: with 24 users and 6 clients the counter finishes at 30.
            for (int i; (i = next.fetch_add(1)) < users;) {
                const std::string data = "Hello World";
                const std::string body = zk::encode_form(useraccount::build_form(
                    account, "user" + std::to_string(i), "password" + std::to_string(i),
                    path == "/RegisterUser" ? &data : nullptr));
                std::string reply;
                curl_easy_setopt(easy, CURLOPT_URL, (address + path).c_str());
                // libcurl keeps only the pointer here, so body has to live until the request has
                // been performed.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
                curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
                curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
                const auto t0 = std::chrono::steady_clock::now();
                const CURLcode rc = curl_easy_perform(easy);
                mine.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                // The reply arrives URL-escaped and is compared after unescaping; a completed
                // transfer with any other text counts as an error.
                if (rc != CURLE_OK || zk::url_unescape(reply) != "Success") {
                    std::lock_guard lock(m);
                    if (phase.errors++ == 0)
                        phase.first_error =
                            rc != CURLE_OK ? curl_easy_strerror(rc) : "reply '" + reply + "'";
                }
            }
            curl_easy_cleanup(easy);
            // Latencies are gathered per thread and merged once, so the lock does not disturb the
            // timed requests.
            std::lock_guard lock(m);
            phase.latencies.insert(phase.latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads)
        t.join();
    phase.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(phase.latencies.begin(), phase.latencies.end());
    return phase;
}

// Needs ascending input. With 24 samples p 0.5 picks index 12 and p 0.99 index 23 (23.76 cut
// down), the slowest; the min keeps p = 1 inside the vector.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t i =
        std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
    return sorted[i];
}

void report(const char* name, const Phase& p) {
    std::printf("%-13s %5zu requests in %6.2f s: %7.1f/s; latency p50 %6.1f ms, p90 %6.1f ms, p99 "
                "%6.1f ms, max %6.1f ms; "
                "%d errors\n",
                name, p.latencies.size(), p.wall, static_cast<double>(p.latencies.size()) / p.wall,
                percentile(p.latencies, 0.5) * 1e3, percentile(p.latencies, 0.9) * 1e3,
                percentile(p.latencies, 0.99) * 1e3,
                p.latencies.empty() ? 0 : p.latencies.back() * 1e3, p.errors);
}

void load_test(const std::string& database) {
    const int users = env_int("ZOLVEK_LOAD_USERS", 24), clients = env_int("ZOLVEK_LOAD_CLIENTS", 6);
    const int workers = env_int("ZOLVEK_LOAD_WORKERS", 3);
    ServiceProcess svc(database, "load-account", {"--workers", std::to_string(workers)});
    ASSERT_TRUE(svc.ok()) << svc.log();
    // Prints only what precedes the first colon, "sqlite" for the SQLite run; a string without a
    // colon is printed whole.
    std::printf("%d users, %d clients, %d service workers, %s\n", users, clients, workers,
                database.substr(0, database.find(':')).c_str());
    const Phase reg = run_phase(svc.address(), "/RegisterUser", users, clients);
    report("registrations", reg);
    const Phase login = run_phase(svc.address(), "/LoginUser", users, clients);
    report("logins", login);
    EXPECT_EQ(reg.errors, 0) << reg.first_error;
    EXPECT_EQ(login.errors, 0) << login.first_error;
    // One latency per user shows that no number was skipped or drawn twice, which the error count
    // alone would not.
    EXPECT_EQ(reg.latencies.size(), static_cast<size_t>(users));
    EXPECT_EQ(login.latencies.size(), static_cast<size_t>(users));
}

} // namespace

TEST(AccountLoad, ConcurrentRegistrationsAndLoginsSqlite) {
    TempFolder dir;
    load_test("sqlite:" + (dir.path / "accounts.sqlite").string());
}

// pg outlives the service, which is local to load_test and gone when that returns.
TEST(AccountLoad, ConcurrentRegistrationsAndLoginsPostgres) {
    PgCluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    load_test(pg.conninfo());
}
